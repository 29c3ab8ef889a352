/*
 * Checks how one channel's programme list for a day is built from a shared timeline, along with
 * the helpers for finding the current programme and deciding on a download. Programmes are written
 * as short texts such as "06:00-07:00 Show", parsed into records, passed through
 * buildChannelTimeline and turned back into text for comparison. Building selects the channel,
 * applies the hour shift, sorts, drops repeated starts, fills gaps with placeholders and marks
 * what can be replayed. The fake clock decides what now, today and local time mean, so it has to
 * exist before anything is built.
 */
#include "support/global_state.h"
#include "support/test_registry.h"

#include "catalog/epg_timeline.h"
#include "support/fake_clock.h"

#include <QTest>

using namespace tarnovelle;

namespace {

QTimeZone berlin() { return QTimeZone("Europe/Berlin"); }

// "06:00" on the day; "<23:00" on the day before, ">01:30" on the day after.
QDateTime timeOnDay(QString text, const QDate &day)
{
    int offset = 0;
    // Each leading sign moves the date by one day and is then removed, so "<<23:00" would mean two
    // days earlier. The text is taken by value because it is consumed here.
    while (text.startsWith(QLatin1Char('<')) || text.startsWith(QLatin1Char('>'))) {
        offset += text.startsWith(QLatin1Char('<')) ? -1 : 1;
        text.remove(0, 1);
    }
    return QDateTime(day.addDays(offset), QTime::fromString(text, QStringLiteral("HH:mm")), berlin());
}

// "[id|]start-stop title[*]": a programme of channel "ch" (or id); a trailing * marks a
// placeholder held in the source.
EpgProgramme parseProgramme(const QString &spec, const QDate &day)
{
    QString rest = spec;
    EpgProgramme p;
    p.id = QStringLiteral("ch");
    if (const qsizetype bar = rest.indexOf(QLatin1Char('|')); bar >= 0) {
        p.id = rest.left(bar);
        rest = rest.mid(bar + 1);
    }
    // The first space ends the times, so titles may contain spaces. A text without a space or
    // without a hyphen between the times is not supported: times.at(1) would go out of range.
    const qsizetype space = rest.indexOf(QLatin1Char(' '));
    const QStringList times = rest.left(space).split(QLatin1Char('-'));
    p.title = rest.mid(space + 1);
    // The star is removed from the title and kept as the dummy flag, so "Held*" becomes a
    // programme named Held that counts as a placeholder.
    if (p.title.endsWith(QLatin1Char('*'))) {
        p.title.chop(1);
        p.dummy = true;
    }
    p.start = timeOnDay(times.at(0), day);
    p.stop = timeOnDay(times.at(1), day);
    return p;
}

// Writes a moment in the notation that timeOnDay reads, with one sign per day of distance. Seconds
// and milliseconds appear just when they are not zero, which makes the one-millisecond offset of
// some placeholders visible as 00:00:00.001.
QString describeTime(const QDateTime &moment, const QDate &day)
{
    const QDateTime local = moment.toTimeZone(berlin());
    const qint64 days = day.daysTo(local.date());
    QString prefix = days < 0 ? QString(int(-days), QLatin1Char('<')) : QString(int(days), QLatin1Char('>'));
    const QTime t = local.time();
    const bool whole = t.second() == 0 && t.msec() == 0;
    return prefix + t.toString(whole ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss.zzz"));
}

// "start-stop title[/description][ d][ c]": d a placeholder, c catch-up-able.
QStringList describe(const EpgTimeline &timeline, const QDate &day)
{
    QStringList lines;
    for (const EpgProgramme &p : timeline.programmes) {
        QString line = describeTime(p.start, day) + QLatin1Char('-') + describeTime(p.stop, day) + QLatin1Char(' ')
                       + p.title;
        // A description that is set but empty still adds the slash. "Dummy/ d" therefore means an
        // empty description and differs from "Dummy d", which would mean none.
        if (p.description)
            line += QLatin1Char('/') + *p.description;
        if (p.dummy)
            line += QStringLiteral(" d");
        if (p.catchupAvailable)
            line += QStringLiteral(" c");
        lines << line;
    }
    return lines;
}

// The description expected on placeholders that carry the standard text. Others in the table have
// an empty one, shown by nothing after the slash.
const QString desc = QStringLiteral("No event available for this channel");

// The whole-day placeholders of a normal day, with or without their dummy flag.
QStringList wholeDay(bool dummy)
{
    QStringList lines;
    for (int h = 0; h < 24; ++h) {
        const QString end = h == 23 ? QStringLiteral(">00:00:00.001") : QStringLiteral("%1:00:00.001").arg(h + 1, 2, 10, QLatin1Char('0'));
        // The hour is filled in first and the three texts in one call afterwards. A single
        // multi-argument call does not look for place markers inside the texts it has just
        // inserted.
        lines << QStringLiteral("%1:00:00.001-%2 No event available/%3%4")
                     .arg(h, 2, 10, QLatin1Char('0'))
                     .arg(end, desc, dummy ? QStringLiteral(" d") : QString());
    }
    return lines;
}

// The placeholders after a day's last programme, one per hour from the given hour. They carry
// their own title with "#2", start on the full hour, and the last stops at 23:59:59.999 instead of
// running into the next day.
QStringList trailingFrom(int hour)
{
    QStringList lines;
    for (int h = hour; h < 24; ++h) {
        const QString end = h == 23 ? QStringLiteral("23:59:59.999") : QStringLiteral("%1:00").arg(h + 1, 2, 10, QLatin1Char('0'));
        lines << QStringLiteral("%1:00-%2 No event available #2/%3 d").arg(h, 2, 10, QLatin1Char('0')).arg(end, desc);
    }
    return lines;
}

} // namespace

class EpgTimelineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { testsupport::resetGlobalState(); }

    void buildsChannelTimelines_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("programmes");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<int>("shift");
        // An account with an empty text is a case of its own: it gives placeholders an empty
        // title, whereas without an account the standard title is used.
        QTest::addColumn<QString>("dummyEpg");   // "-" for no account
        QTest::addColumn<int>("archive");
        QTest::addColumn<QStringList>("expected");

        const QDate day(2024, 3, 5);
        const QString none = QStringLiteral("-");
        const QStringList one{QStringLiteral("06:00-07:00 Show")};
        // The middle pieces between midnight and a programme at 06:00. They stand alone because
        // they keep the standard title and description in the three rows below, whatever the
        // account says.
        const QStringList hourlyToSix{
            QStringLiteral("01:00-02:00 No event available/") + desc + QStringLiteral(" d"),
            QStringLiteral("02:00-03:00 No event available/") + desc + QStringLiteral(" d"),
            QStringLiteral("03:00-04:00 No event available/") + desc + QStringLiteral(" d"),
            QStringLiteral("04:00-05:00 No event available/") + desc + QStringLiteral(" d")};

        QTest::newRow("empty day, fill") << day << 0 << "12:00" << QStringList() << true << 0 << none << 0 << wholeDay(true);
        QTest::newRow("empty day, no fill") << day << 0 << "12:00" << QStringList() << false << 0 << none << 0 << QStringList();
        QTest::newRow("other channels only") << day << 0 << "12:00" << QStringList{"other|06:00-07:00 X"} << false << 0
                                             << none << 0 << QStringList();

        // The time before the show is cut at full hours. Just the first and the last of these
        // pieces have an empty description. The first starts one millisecond after midnight, while
        // the others start on the hour.
        QTest::newRow("one programme, fill")
            << day << 0 << "12:00" << one << true << 0 << none << 0
            << (QStringList{"00:00:00.001-01:00 No event available/ d"} + hourlyToSix
                + QStringList{"05:00-06:00 No event available/ d", "06:00-07:00 Show"} + trailingFrom(7));
        // The account's text reaches the first and the last piece before the show. The hourly
        // pieces between them and the trailing ones keep the standard title.
        QTest::newRow("one programme, account text")
            << day << 0 << "12:00" << one << true << 0 << "Dummy" << 0
            << (QStringList{"00:00:00.001-01:00 Dummy/ d"} + hourlyToSix
                + QStringList{"05:00-06:00 Dummy/ d", "06:00-07:00 Show"} + trailingFrom(7));
        QTest::newRow("one programme, empty account text")
            << day << 0 << "12:00" << one << true << 0 << "" << 0
            << (QStringList{"00:00:00.001-01:00 / d"} + hourlyToSix + QStringList{"05:00-06:00 / d", "06:00-07:00 Show"}
                + trailingFrom(7));
        QTest::newRow("one programme, no fill") << day << 0 << "12:00" << one << false << 0 << none << 0 << one;

        // The gap from 10:20 to 12:05 is cut at 11:00 but not at 12:00: the remaining five minutes
        // are joined to the last piece, which becomes 65 minutes long. That last piece takes the
        // account's text and an empty description.
        QTest::newRow("gap of 105 minutes")
            << day << 0 << "12:00" << QStringList{"00:00-10:20 A", "12:05->00:00 B"} << true << 0 << "Dummy" << 0
            << QStringList{"00:00-10:20 A", "10:20-11:00 No event available/" + desc + " d", "11:00-12:05 Dummy/ d",
                           "12:05->00:00 B"};
        QTest::newRow("gap of 30 minutes")
            << day << 0 << "12:00" << QStringList{"00:00-10:20 A", "10:50->00:00 B"} << true << 0 << none << 0
            << QStringList{"00:00-10:20 A", "10:20-10:50 No event available/ d", "10:50->00:00 B"};
        // Ten minutes are left open, while the 30 minutes of the row above get a placeholder.
        QTest::newRow("gap of 10 minutes")
            << day << 0 << "12:00" << QStringList{"00:00-10:20 A", "10:30->00:00 B"} << true << 0 << none << 0
            << QStringList{"00:00-10:20 A", "10:30->00:00 B"};
        // The input is out of order on purpose. After sorting, B starts ten minutes before A ends;
        // both keep their times and no placeholder is put between them.
        QTest::newRow("overlapping programmes")
            << day << 0 << "12:00" << QStringList{"10:20->00:00 B", "00:00-10:30 A"} << true << 0 << none << 0
            << QStringList{"00:00-10:30 A", "10:20->00:00 B"};
        // 10:20 to 13:30 is cut at 11:00, 12:00 and 13:00. Half an hour is long enough to stay a
        // piece of its own, unlike the five minutes in the 105-minute gap.
        QTest::newRow("gap of several hours")
            << day << 0 << "12:00" << QStringList{"00:00-10:20 A", "13:30->00:00 B"} << true << 0 << none << 0
            << QStringList{"00:00-10:20 A", "10:20-11:00 No event available/" + desc + " d",
                           "11:00-12:00 No event available/" + desc + " d", "12:00-13:00 No event available/" + desc + " d",
                           "13:00-13:30 No event available/ d", "13:30->00:00 B"};

        // A programme belongs to the day if part of it lies there: Late began at 23:00 but runs
        // until 01:30. Gone ended at 23:30 the evening before and is dropped.
        QTest::newRow("programme from the day before")
            << day << 0 << "12:00" << QStringList{"<23:00-01:30 Late", "01:30->00:00 Rest", "<22:00-<23:30 Gone"} << true
            << 0 << none << 0 << QStringList{"<23:00-01:30 Late", "01:30->00:00 Rest"};
        // Placeholders already held in the source are not carried over. With filling on they would
        // be made afresh; here the programme alone remains.
        QTest::newRow("placeholders in the source, no fill")
            << day << 0 << "12:00" << QStringList{"05:00-06:00 Held*", "06:00-07:00 Show"} << false << 0 << none << 0
            << one;

        // The shift is applied before the day is cut out. Early moves to end at 23:50 of the day
        // before and drops out, and Late moves to 00:10 of the next day and drops out too. Kept
        // moves into the day, and Last stays because it starts at 23:30.
        QTest::newRow("shift +2")
            << day << 0 << "12:00"
            << QStringList{"<21:00-<21:50 Early", "<22:30-<23:00 Kept", "21:30-22:30 Last", "22:10-23:00 Late"} << false
            << 2 << none << 0 << QStringList{"00:30-01:00 Kept", "23:30->00:30 Last"};
        // The placeholders keep the same hours as without a shift, but they pass through
        // copyProgramme's kind of copy and so lose the mark that tells them from real programmes.
        QTest::newRow("shift +2, fill: copies without the dummy flag")
            << day << 0 << "12:00" << QStringList() << true << 2 << none << 0 << wholeDay(false);
        // A ends at 20:20 after the shift and B, taken from the next day, starts at 22:30. The gap
        // is filled at the shifted times, and the placeholders again come out without their mark.
        QTest::newRow("shift -3 across midnight")
            << day << 0 << "12:00" << QStringList{"03:00-23:20 A", ">01:30->03:00 B"} << true << -3 << none << 0
            << QStringList{"00:00-20:20 A", "20:20-21:00 No event available/" + desc,
                           "21:00-22:00 No event available/" + desc, "22:00-22:30 No event available/", "22:30->00:00 B"};

        // At noon these are a finished, a running and a coming programme. Having begun is what
        // counts, so the running one can be replayed as well.
        const QStringList archived{"06:00-07:00 Past", "11:30-12:30 Running", "13:00-14:00 Future"};
        QTest::newRow("archive 3 days")
            << day << 0 << "12:00" << archived << false << 0 << none << 3
            << QStringList{"06:00-07:00 Past c", "11:30-12:30 Running c", "13:00-14:00 Future"};
        QTest::newRow("archive 0 days") << day << 0 << "12:00" << archived << false << 0 << none << 0 << archived;
        // The day shown is 2 March, and three days before now is noon on that day. A programme
        // starting at 11:00 is already too old for the archive; one starting at 12:30 is still
        // inside.
        QTest::newRow("archive window three days back")
            << day << -3 << "12:00" << QStringList{"11:00-12:00 Old", "12:30-13:00 Inside"} << false << 0 << none << 3
            << QStringList{"11:00-12:00 Old", "12:30-13:00 Inside c"};
        // The gap filler is marked as replayable like the programmes around it, and in the
        // expected text it no longer has its placeholder flag.
        QTest::newRow("archive marks placeholders like programmes")
            << day << 0 << "12:00" << QStringList{"00:00-11:00 A", "11:30->00:00 B"} << true << 0 << none << 3
            << QStringList{"00:00-11:00 A c", "11:00-11:30 No event available/ c", "11:30->00:00 B c"};

        // Two programmes starting at the same time count as duplicates even when their lengths
        // differ. The one listed earlier in the source wins, so sorting must not swap entries with
        // equal starts.
        QTest::newRow("duplicates: the first after sorting stays")
            << day << 0 << "12:00" << QStringList{"08:00-09:00 First", "07:00-08:00 Early", "08:00-08:30 Second"} << false
            << 0 << none << 0 << QStringList{"07:00-08:00 Early", "08:00-09:00 First"};

        QTest::newRow("trailing placeholders stop at the window end")
            << day << 0 << "12:00" << QStringList{"00:00-23:30 A"} << true << 0 << none << 0
            << QStringList{"00:00-23:30 A", "23:30-23:59:59.999 No event available #2/" + desc + " d"};

        // Clock changes in Berlin: 31 March 2024 has 23 hours, 27 October 2024 has 25.
        const auto hours = [](const QList<int> &starts) {
            QStringList lines;
            for (qsizetype i = 0; i < starts.size(); ++i) {
                const QString end = i + 1 < starts.size()
                                        ? QStringLiteral("%1:00:00.001").arg(starts[i + 1], 2, 10, QLatin1Char('0'))
                                        : QStringLiteral("23:59:59.999");
                lines << QStringLiteral("%1:00:00.001-%2 No event available/%3 d")
                             .arg(starts[i], 2, 10, QLatin1Char('0'))
                             .arg(end, desc);
            }
            return lines;
        };
        // 02:00 is missing from the short day, which gives 23 entries. In the long day it appears
        // twice, once in summer and once in winter time, which gives 25.
        QList<int> shortHours{0, 1};
        QList<int> longHours{0, 1, 2, 2};
        for (int h = 3; h < 24; ++h) {
            shortHours << h;
            longHours << h;
        }
        QTest::newRow("23-hour day") << QDate(2024, 3, 31) << 0 << "12:00" << QStringList() << true << 0 << none << 0
                                     << hours(shortHours);
        QTest::newRow("25-hour day") << QDate(2024, 10, 27) << 0 << "12:00" << QStringList() << true << 0 << none << 0
                                     << hours(longHours);
        // The piece from 01:00 to 03:00 looks two hours long but lasts one, because the clock
        // jumps over the hour in between.
        QStringList shortTrailing{"00:00-01:00 A", "01:00-03:00 No event available #2/" + desc + " d"};
        for (int h = 3; h < 24; ++h)
            shortTrailing << QStringLiteral("%1:00-%2 No event available #2/%3 d")
                                 .arg(h, 2, 10, QLatin1Char('0'))
                                 .arg(h == 23 ? QStringLiteral("23:59:59.999")
                                              : QStringLiteral("%1:00").arg(h + 1, 2, 10, QLatin1Char('0')),
                                      desc);
        QTest::newRow("23-hour day, trailing placeholders")
            << QDate(2024, 3, 31) << 0 << "12:00" << QStringList{"00:00-01:00 A"} << true << 0 << none << 0
            << shortTrailing;
    }
    void buildsChannelTimelines()
    {
        QFETCH(QDate, today);
        QFETCH(int, dayOffset);
        QFETCH(QString, now);
        QFETCH(QStringList, programmes);
        QFETCH(bool, fill);
        QFETCH(int, shift);
        QFETCH(QString, dummyEpg);
        QFETCH(int, archive);
        QFETCH(QStringList, expected);

        // The clock must be set before the programme texts are parsed into a timeline, and it must
        // outlive the build, which reads the current time for today's limits and for the archive.
        testsupport::FakeClock clock(QDateTime(today, QTime::fromString(now, QStringLiteral("HH:mm")), berlin()), berlin());
        const QDate day = today.addDays(dayOffset);
        EpgProgrammeList list;
        for (const QString &spec : std::as_const(programmes))
            list.push_back(parseProgramme(spec, day));
        const EpgTimeline source = initEpgTimeline(std::move(list));

        Account account = initAccount(QStringLiteral("L1"));
        if (dummyEpg != QLatin1String("-"))
            account.dummyEpg = dummyEpg;
        ChannelTimelineOptions options;
        // The options hold a plain pointer to the local account, so the account has to stay alive
        // until the build is done.
        options.account = dummyEpg == QLatin1String("-") ? nullptr : &account;
        // For today the day is left unset, so that the builder works it out from the clock. Other
        // days are passed as a moment one millisecond past midnight.
        if (dayOffset != 0)
            options.day = QDateTime(day, QTime(0, 0), berlin()).addMSecs(1);
        options.archiveDays = archive;

        const EpgTimeline built = buildChannelTimeline(source, fill, QStringLiteral("ch"), shift, options);
        QCOMPARE(describe(built, day), expected);
        QCOMPARE(built.channelEpgId, std::optional<QString>(QStringLiteral("ch")));
        // The shift has already been worked into the programme times. If it stayed on the result
        // as well, looking up the current programme would apply it a second time.
        QCOMPARE(built.shift, 0);
        // The stored count must agree with the list after filling, dropping and removing
        // duplicates, as it is kept beside the list and not derived from it.
        QCOMPARE(built.count, int(expected.size()));
        for (const EpgProgramme &p : built.programmes)
            QCOMPARE(p.id, QStringLiteral("ch"));
    }

    void nextFullHourIsAlwaysLater_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QDateTime>("expected");
        const auto at = [](int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), berlin());
        };
        QTest::newRow("mid hour") << at(2024, 3, 5, 10, 20) << at(2024, 3, 5, 11, 0);
        // A full hour leads to the next one and not to itself. A loop that steps from hour to hour
        // would otherwise never move on.
        QTest::newRow("on the hour") << at(2024, 3, 5, 10, 0) << at(2024, 3, 5, 11, 0);
        QTest::newRow("23:xx rolls into the next day") << at(2024, 3, 5, 23, 59, 59, 999) << at(2024, 3, 6, 0, 0);
        // 02:00 does not exist on this day, so the next full hour after 01:30 is 03:00, half an
        // hour of real time later.
        QTest::newRow("into a skipped hour") << at(2024, 3, 31, 1, 30) << at(2024, 3, 31, 3, 0);
        // 02:30 after the clock went back: the next full hour is 03:00 of winter time.
        const QDateTime repeated = at(2024, 10, 27, 1, 30).addSecs(2 * 3600);
        QTest::newRow("in a repeated hour") << repeated << at(2024, 10, 27, 3, 0);
    }
    void nextFullHourIsAlwaysLater()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QDateTime, expected);
        const QDateTime next = nextFullHour(moment);
        // Compared as moments in time, because on the day with 25 hours the same wall time can
        // stand for two different ones.
        QCOMPARE(next.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        QVERIFY(next > moment);
    }

    void findsTheRunningProgramme()
    {
        testsupport::FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0), berlin()), berlin());
        const QDate day(2024, 3, 5);
        EpgTimeline timeline = initEpgTimeline({parseProgramme("08:00-09:00 A", day), parseProgramme("09:00-10:00 B", day),
                                                parseProgramme("10:00-11:00 C", day)});
        // At 10:00 exactly B has ended and C has not begun: the bounds are strict.
        QVERIFY(!isProgrammeNow(timeline.programmes[1]));
        QVERIFY(!isProgrammeNow(timeline.programmes[2]));
        // Without a match the index is -1 and the second part of the pair is empty, so callers
        // have to check before using the programme.
        QCOMPARE(findCurrentProgramme(timeline).first, -1);
        QVERIFY(!findCurrentProgramme(timeline).second);

        // A single millisecond past 10:00 is enough for C to count as running.
        clock.advanceMs(1);
        QVERIFY(isProgrammeNow(timeline.programmes[2]));
        const auto [index, programme] = findCurrentProgramme(timeline);
        QCOMPARE(index, 2);
        QCOMPARE(programme->title, QStringLiteral("C"));

        // A timeline's own shift moves now back.
        timeline.shift = 1;
        QCOMPARE(findCurrentProgramme(timeline).first, 1);

        QCOMPARE(findCurrentProgramme(EpgTimeline{}).first, -1);
    }

    // A copy keeps the content and the zone of its times but drops the placeholder and replay
    // flags, which describe a programme's place in one built list and have to be set again for the
    // next.
    void copiesLoseTheirMarks()
    {
        testsupport::FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0), berlin()), berlin());
        EpgProgramme p = parseProgramme("08:00-09:00 A*", QDate(2024, 3, 5));
        p.catchupAvailable = true;
        p.actors = QStringList{QStringLiteral("Ann")};
        p.season = 2;
        const EpgProgramme copy = copyProgramme(p);
        QVERIFY(!copy.dummy);
        QVERIFY(!copy.catchupAvailable);
        QCOMPARE(copy.actors, p.actors);
        QCOMPARE(copy.season, p.season);
        QCOMPARE(copy.start, p.start);
        QCOMPARE(copy.start.timeZone(), berlin());
    }

    // The steps here build on each other: the same source is looked up, extended, cleared and
    // refilled, so that an index kept from an earlier look-up would show as a wrong answer.
    void downloadPredicates()
    {
        testsupport::FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0), berlin()), berlin());
        const QDate day(2024, 3, 5);
        const QDateTime midnight(day, QTime(0, 0), berlin());
        EpgTimeline source = initEpgTimeline({parseProgramme("a|00:00-01:00 AtMidnight", day)});
        QVERIFY(!isNonEmptyText(QString()));
        QVERIFY(isNonEmptyText(QStringLiteral("a")));
        // A programme starting exactly at midnight does not count as one of the day.
        QVERIFY(hasNoProgrammeForDay(source, QStringLiteral("a"), midnight));
        QSet<QString> noEpg;
        QVERIFY(needsEpgDownload(source, QStringLiteral("a"), midnight, noEpg));
        // An empty id can never be asked for, although no programme exists for it either.
        QVERIFY(!needsEpgDownload(source, QString(), midnight, noEpg));

        // Appended after the first look-up: the index follows.
        source.programmes.push_back(parseProgramme("a|00:30-01:00 Later", day));
        QVERIFY(!hasNoProgrammeForDay(source, QStringLiteral("a"), midnight));
        QVERIFY(!needsEpgDownload(source, QStringLiteral("a"), midnight, noEpg));
        // Cleared and filled again with as many entries: indexed again.
        clearTimeline(source);
        QCOMPARE(source.count, 0);
        QVERIFY(hasNoProgrammeForDay(source, QStringLiteral("a"), midnight));
        // The list has two entries again, as before it was cleared, but of another channel. A
        // leftover index would still report positions for a.
        source.programmes = {parseProgramme("b|03:00-04:00 B", day), parseProgramme("b|04:00-05:00 B", day)};
        QVERIFY(hasNoProgrammeForDay(source, QStringLiteral("a"), midnight));
        QCOMPARE(channelProgrammePositions(source, QStringLiteral("b")).size(), size_t(2));

        // An id listed as without EPG is never asked for again, not even for a later day.
        noEpg.insert(QStringLiteral("c"));
        QVERIFY(!needsEpgDownload(source, QStringLiteral("c"), midnight, noEpg));
        QVERIFY(!needsEpgDownload(source, QStringLiteral("c"), midnight.addDays(1), noEpg));
        // d has no programmes either, but it is not in the set, so it is still worth a request.
        QVERIFY(needsEpgDownload(source, QStringLiteral("d"), midnight.addDays(1), noEpg));
    }

    // Covers both forms of the initialiser. The count comes from the list passed in, the shift
    // starts at zero, and the channel id stays unset unless it is given, which keeps a general
    // timeline apart from one built for a channel.
    void initialisesTimelines()
    {
        EpgTimeline empty = initEpgTimeline({});
        QCOMPARE(timelineLength(empty), 0);
        QCOMPARE(empty.count, 0);
        QVERIFY(!empty.channelEpgId);
        testsupport::FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0), berlin()), berlin());
        EpgTimeline two = initEpgTimeline({parseProgramme("08:00-09:00 A", QDate(2024, 3, 5)),
                                           parseProgramme("09:00-10:00 B", QDate(2024, 3, 5))},
                                          QStringLiteral("ch"));
        QCOMPARE(two.count, 2);
        QCOMPARE(timelineLength(two), 2);
        QCOMPARE(two.shift, 0);
    }
};

TARNOVELLE_TEST(EpgTimelineTest)
#include "tst_epg_timeline.moc"
