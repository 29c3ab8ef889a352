#include "support/test_registry.h"

#include "support/screenshot.h"

#include "views/network_images.h"

#include <QFont>
#include <QGlyphRun>
#include <QQmlContext>
#include <QQuickItem>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

using namespace testsupport;

namespace {

const QColor background(0x0c, 0x0e, 0x0e);

// Channel, film and people names as panels give them, one per script.
const QList<QPair<const char *, QString>> &names()
{
    static const QList<QPair<const char *, QString>> list{
        {"Chinese", QStringLiteral("中央电视台 综合频道")},
        {"Japanese", QStringLiteral("日本テレビ ドラマ「千と千尋」")},
        {"Korean", QStringLiteral("한국방송공사 뉴스")},
        {"Arabic", QStringLiteral("قناة الجزيرة الإخبارية")},
        {"Hebrew", QStringLiteral("כאן 11 חדשות")},
        {"Cyrillic", QStringLiteral("Первый канал — Андрей Тарковский")},
        {"Greek", QStringLiteral("Ελληνική Ραδιοφωνία Τηλεόραση")},
        {"Thai", QStringLiteral("ช่อง 7 สี ละครไทย")},
        {"Devanagari", QStringLiteral("दूरदर्शन समाचार")},
        {"Emoji", QStringLiteral("🎬 Films 🍿 ⚽ Sport 🇫🇷 👨‍👩‍👧")},
    };
    return list;
}

QByteArray sceneQml()
{
    QByteArray qml = "import QtQuick\nimport Tarnovelle.Views\nColumn {\n    x: 27; y: 20; spacing: 6\n";
    for (const auto &[script, name] : names())
        qml += "    AppText { objectName: \"" + QByteArray(script) + "\"; text: \"" + name.toUtf8() +
               "\"; size: 17 }\n";
    qml += "}\n";
    return qml;
}

// The glyphs of the text as the item's font lays it out, fallback fonts included: glyph 0 of
// a font is its missing-glyph box.
QStringList missingGlyphs(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList missing;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const int boxes = int(std::count(glyphs.begin(), glyphs.end(), 0u));
        if (boxes > 0)
            missing << QStringLiteral("%1 box(es) in %2").arg(boxes).arg(run.rawFont().familyName());
    }
    return missing;
}

} // namespace

// Names in every script the panels use are drawn through the app's text item with fonts that
// have their glyphs (the fonts the install script brings), never as empty boxes.
class ScriptNamesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_cache.isValid()); }

    void everyScriptHasItsGlyphs()
    {
        QuickScene scene(QSize(1280, 560));
        tarnovelle::installViewSupport(scene.engine(), m_cache.path());
        QVERIFY2(scene.loadData(sceneQml()), qPrintable(scene.error()));
        for (const auto &[script, name] : names()) {
            auto *item = scene.root()->findChild<QQuickItem *>(QLatin1String(script));
            QVERIFY(item);
            const QFont font = item->property("font").value<QFont>();
            const QStringList missing = missingGlyphs(name, font);
            QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(script), missing.join(", "))));
            QVERIFY2(item->width() > 60, script);
        }
        // Each line is drawn: the names stand in the picture, the emoji in colour.
        const QImage shot = scene.grabWhen(QStringLiteral("script-names"), [&](const QImage &image) {
            return countNotBackground(image, background) > 5000;
        });
        for (const auto &[script, name] : names()) {
            auto *item = scene.root()->findChild<QQuickItem *>(QLatin1String(script));
            QVERIFY2(countNotBackground(shot, background, itemRect(item, shot)) > 100, script);
        }
        auto *emoji = scene.root()->findChild<QQuickItem *>(QStringLiteral("Emoji"));
        QVERIFY(countColourful(shot, itemRect(emoji, shot)) > 50);
    }

private:
    QTemporaryDir m_cache;
};

TARNOVELLE_TEST(ScriptNamesTest)
#include "tst_script_names.moc"
