/*
 * Turns points in time into the guide's day texts, hour highlight and day menu. Dates are taken in
 * the Clock's time zone and texts in the default locale, both read again on each call. The menu's
 * entries are made by the same function as the day button's text, so a day reads alike in both.
 */
#include "livetv/guide_day.h"

#include "core/clock.h"

#include <QLocale>
#include <QRegularExpression>

namespace tarnovelle {

namespace {

QDate localDate(const QDateTime &time)
{
    return time.toTimeZone(Clock::instance().timeZone()).date();
}

// The default locale's short date without its year: "M/d" in en_US, "dd.MM" in de_DE.
QString monthDayFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // The year is matched together with the separators around it, so none is left dangling:
    // "M/d/yy" loses "/yy" and "yyyy-MM-dd" loses "yyyy-".
    static const QRegularExpression year(QStringLiteral("[^dMy]*y+[^dMy]*"));
    const QRegularExpressionMatch match = year.match(format);
    if (match.hasMatch()) {
        const bool atStart = match.capturedStart() == 0;
        const bool atEnd = match.capturedEnd() == format.size();
        QString replacement;
        if (!atStart && !atEnd) {
            // Keep one separator between the parts on both sides.
            static const QRegularExpression separator(QStringLiteral("[^dMy]+"));
            replacement = separator.match(match.captured()).captured();
        }
        format.replace(match.capturedStart(), match.capturedLength(), replacement);
    }
    return format.isEmpty() ? QStringLiteral("M/d") : format;
}

} // namespace

bool isToday(const QDateTime &time)
{
    return localDate(time) == localDate(Clock::instance().now());
}

QString formatGuideDay(const QDateTime &time)
{
    const QDate date = localDate(time);
    const QLocale locale;
    const QString weekday = locale.toString(date, QStringLiteral("ddd")).left(3).toUpper();
    return weekday + QLatin1Char(' ') + locale.toString(date, monthDayFormat());
}

int guideHighlightedHour(const QDateTime &now, const QDateTime &dayStart)
{
    if (!isToday(dayStart))
        return -1;
    const QTimeZone zone = Clock::instance().timeZone();
    const QDateTime midnight = localDate(dayStart).startOfDay(zone);
    // Elapsed hours, not the wall-clock hour: after a night that skips an hour, 14:05 gives 13.
    // The minute is read from the wall clock, so on an ordinary day 14:09 gives 14, 14:10 to 14:50
    // give -1 and 14:51 gives 15.
    const int label = int((now.toMSecsSinceEpoch() - midnight.toMSecsSinceEpoch()) / 3600000);
    const int minute = now.toTimeZone(zone).time().minute();
    if (minute < 10)
        return label;
    if (minute > 50)
        return label + 1;
    return -1;
}

GuideDayOptions guideDayOptions(const QDateTime &now, const QDateTime &dayStart)
{
    GuideDayOptions options;
    const QDate today = localDate(now);
    const QDate selected = localDate(dayStart);
    bool found = false;
    // Yesterday comes first, then the days further back; today is the fourth entry.
    for (int delta : {-1, -2, -3, 0, 1, 2, 3, 4, 5, 6}) {
        const QDate date = today.addDays(delta);
        if (!found && date.day() == selected.day()) {
            options.marked = int(options.labels.size());
            found = true;
        }
        options.labels << formatGuideDay(date.startOfDay(Clock::instance().timeZone()));
        // Counted from the selected day because changeGuideDay() adds it to that day: with the
        // 16th selected on the 14th, today's entry holds -2.
        options.offsets << int(selected.daysTo(date));
    }
    if (!found)
        options.marked = 4;
    return options;
}

} // namespace tarnovelle
