/*
 * Checks how the Settings record is turned into JSON and back, and how that JSON is kept as text
 * under the key "settings" in a preferences store backed by an ini file. The conversion tests work
 * on values alone, while the load and save tests go through two shared objects, the store instance
 * and globalSettings(). Because both outlive a test, init() gives every test an absent ini file
 * and reset global state. Calling PreferencesStore::useFile again on the same path is how the
 * tests make a value come back from disk.
 */
#include "support/global_state.h"
#include "support/test_registry.h"

#include "support/file_size_limit.h"

#include "catalog/preferences_store.h"
#include "catalog/settings.h"

#include <QFile>
#include <QSettings>

#include <algorithm>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;
using json = nlohmann::ordered_json;

// rejectsUnreadableValues has a std::string column, and Qt Test passes its table values through
// the meta-type system.
Q_DECLARE_METATYPE(std::string)

class SettingsTest : public QObject {
    Q_OBJECT
private:
    // One folder serves the whole test object, so a file made by one test is still there for the
    // next. init() clears only prefs.ini; tests that need other paths use names of their own.
    QTemporaryDir m_dir;

    // JSON written with single quotes, so that the tests need no escapes.
    static std::string quoted(const char *text)
    {
        // Every apostrophe becomes a double quote, so a text given here cannot hold an apostrophe
        // as data.
        std::string s(text);
        std::replace(s.begin(), s.end(), '\'', '"');
        return s;
    }
    static json parseQuoted(const char *text) { return json::parse(quoted(text)); }

    // Gives a JSON null when nothing is stored, so a size check on the result then sees 0 instead
    // of an exception.
    static json storedSettings()
    {
        const auto text = PreferencesStore::instance().getString(QStringLiteral("settings"));
        return text ? json::parse(text->toStdString()) : json();
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. The old file goes first, so
    // that the store opened on the path finds no values from the test before. The result of the
    // removal is ignored because on the first run there is no file.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(m_dir.filePath(QStringLiteral("prefs.ini")));
        PreferencesStore::useFile(m_dir.filePath(QStringLiteral("prefs.ini")));
        testsupport::resetGlobalState();
    }

    void newRecordEncodesAllKeysInOrder()
    {
        const json encoded = settingsToJson(Settings{});
        // The order is part of the check: ordered_json keeps keys as they were inserted, so moving
        // a field in the encoder fails here.
        const std::vector<std::string> keys = {
            "useEmbeddedTracks", "volume", "useSubtitle", "amPm", "forceVodTitle", "videoAspectRatio",
            "showChannelsNumber", "externalPlayerChannels", "externalPlayerVods", "textSizeScale",
            "subtitleTextSizeScale", "subtitleBackgroundOpacity", "channelLastOpened", "movieLastOpened",
            "seriesLastOpened", "lastModeOpened", "lastPlaylistOpened"};
        std::vector<std::string> actual;
        for (const auto &item : encoded.items())
            actual.push_back(item.key());
        QCOMPARE(actual, keys);
        // The full text also pins number types. The volume is a real and prints as 100.0, while
        // the size scales are integers and print as 100.
        QCOMPARE(encoded.dump(),
                 std::string("{\"useEmbeddedTracks\":false,\"volume\":100.0,\"useSubtitle\":false,\"amPm\":false,"
                             "\"forceVodTitle\":true,\"videoAspectRatio\":0,\"showChannelsNumber\":true,"
                             "\"externalPlayerChannels\":false,\"externalPlayerVods\":false,\"textSizeScale\":100,"
                             "\"subtitleTextSizeScale\":100,\"subtitleBackgroundOpacity\":60,"
                             "\"channelLastOpened\":null,\"movieLastOpened\":null,\"seriesLastOpened\":null,"
                             "\"lastModeOpened\":\"/channel\",\"lastPlaylistOpened\":null}"));
    }

    void decodesStoredObject()
    {
        // An empty object does not decode to the same record as Settings{}. A missing
        // forceVodTitle reads as false although a new record has true, and a missing
        // lastModeOpened reads as none instead of "/channel". The other fields checked here fall
        // back to their construction values.
        const Settings empty = settingsFromJson(json::object());
        QCOMPARE(empty.forceVodTitle, false);
        QVERIFY(!empty.lastModeOpened);
        QCOMPARE(empty.showChannelsNumber, true);
        QCOMPARE(empty.volume, 100.0);
        QCOMPARE(empty.textSizeScale, 100);
        QCOMPARE(empty.subtitleBackgroundOpacity, 60);
        QCOMPARE(empty.videoAspectRatio, VideoAspectRatio::AUTO);

        // An explicit null counts like a missing key: the volume becomes 100 and not 0, and
        // showChannelsNumber stays true.
        const Settings nulls = settingsFromJson(
            parseQuoted(("{'volume':null,'amPm':null,'showChannelsNumber':null,'videoAspectRatio':null, 'channelLastOpened':null,'lastModeOpened':null}")));
        QCOMPARE(nulls.volume, 100.0);
        QCOMPARE(nulls.showChannelsNumber, true);
        QVERIFY(!nulls.channelLastOpened);

        // The volume is written as the integer 1, which a real field must accept. The last opened
        // series has no stream key and decodes to an entry without a stream, so only list_id and
        // category are needed.
        const Settings stored = settingsFromJson(
            parseQuoted(("{'volume':1,'videoAspectRatio':3,'amPm':true,'textSizeScale':120, 'movieLastOpened':{'list_id':'p1','category':-2,'stream':77}, 'seriesLastOpened':{'list_id':'p2','category':5},'lastModeOpened':'/movie'}")));
        QCOMPARE(stored.volume, 1.0);
        QCOMPARE(stored.videoAspectRatio, VideoAspectRatio::R_16_9);
        QCOMPARE(stored.amPm, true);
        QCOMPARE(stored.textSizeScale, 120);
        QCOMPARE(stored.movieLastOpened, (LastOpened{QStringLiteral("p1"), -2, 77}));
        QCOMPARE(stored.seriesLastOpened, (LastOpened{QStringLiteral("p2"), 5, std::nullopt}));
        QCOMPARE(stored.lastModeOpened, std::optional<QString>(QStringLiteral("/movie")));
    }

    void roundTripKeepsEveryField()
    {
        // The values differ from those of a new record, so a field lost on the way would show.
        // Clearing lastModeOpened matters most: it has to come back as none and not as the
        // "/channel" a new record starts with.
        Settings s;
        s.useEmbeddedTracks = true;
        s.volume = 42.5;
        s.videoAspectRatio = VideoAspectRatio::FIT_WIDTH;
        s.showChannelsNumber = false;
        s.subtitleTextSizeScale = 130;
        s.channelLastOpened = LastOpened{QStringLiteral("list"), -1, 9};
        s.lastModeOpened = std::nullopt;
        s.lastPlaylistOpened = QStringLiteral("list");
        // Going through dump and parse tests the text form too, not just the JSON object in
        // memory.
        QCOMPARE(settingsFromJson(json::parse(settingsToJson(s).dump())), s);
    }

    void lastOpenedWithoutStream()
    {
        // A missing stream is written as null; the key is not left out.
        const json encoded = lastOpenedToJson(LastOpened{QStringLiteral("a"), 3, std::nullopt});
        QCOMPARE(encoded.dump(), std::string(quoted("{'list_id':'a','category':3,'stream':null}")));
        QVERIFY(!lastOpenedFromJson(encoded).stream);
    }

    // The message column holds only a fragment that the error text must contain: the refused value
    // for picture modes, the key for wrongly typed or missing members.
    void rejectsUnreadableValues_data()
    {
        QTest::addColumn<std::string>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("picture mode 9") << std::string(quoted("{'videoAspectRatio':9}"))
                                        << "`9` is not one of the supported values: 0, 1, 2, 3, 4, 5, 6, 7, 8";
        QTest::newRow("negative picture mode") << std::string(quoted("{'videoAspectRatio':-1}")) << "`-1` is not one";
        // A number given as text is refused even though 3 itself is a supported mode, and the
        // message shows it without its JSON quotes.
        QTest::newRow("text picture mode") << std::string(quoted("{'videoAspectRatio':'3'}")) << "`3` is not one";
        QTest::newRow("text flag") << std::string(quoted("{'amPm':'true'}")) << "amPm";
        QTest::newRow("text volume") << std::string(quoted("{'volume':'loud'}")) << "volume";
        // A fraction in an integer field is an error; it is neither rounded nor cut to 1.
        QTest::newRow("real size") << std::string(quoted("{'textSizeScale':1.5}")) << "textSizeScale";
        QTest::newRow("number as text") << std::string(quoted("{'lastModeOpened':3}")) << "lastModeOpened";
        QTest::newRow("no list id") << std::string(quoted("{'channelLastOpened':{'category':1}}")) << "list_id";
        QTest::newRow("no category") << std::string(quoted("{'movieLastOpened':{'list_id':'x'}}")) << "category";
        QTest::newRow("not an object") << std::string("[]") << "not a JSON object";
    }
    void rejectsUnreadableValues()
    {
        QFETCH(std::string, stored);
        QFETCH(QString, message);
        // The exception is caught by hand because its text is checked as well. Another exception
        // type is not caught here and so fails the test too.
        try {
            settingsFromJson(json::parse(stored));
            QFAIL("decoded");
        } catch (const SettingsFormatError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
    }

    void decodeEnumIndexMapsEveryMode()
    {
        QVERIFY(!decodeEnumIndex(json(nullptr)));
        // The stored number is the enumerator's own value, so renumbering the enum would change
        // the meaning of saved settings. The loop alone would not notice two names being swapped;
        // the check of 5 against COVER pins one name to its number.
        for (int i = 0; i <= 8; ++i)
            QCOMPARE(int(*decodeEnumIndex(json(i))), i);
        QCOMPARE(*decodeEnumIndex(json(5)), VideoAspectRatio::COVER);
    }

    void loadsOnlyWhenStored()
    {
        // No key: the construction values stay.
        QCOMPARE(loadStoredSettings(), false);
        QCOMPARE(globalSettings().forceVodTitle, true);
        QCOMPARE(globalSettings().lastModeOpened, std::optional<QString>(QStringLiteral("/channel")));

        // Loading replaces the whole record; it does not merge into it. With only amPm stored,
        // forceVodTitle drops from true to false and lastModeOpened becomes none.
        PreferencesStore::instance().setString(QStringLiteral("settings"), QStringLiteral("{\"amPm\":true}"));
        QCOMPARE(loadStoredSettings(), true);
        QCOMPARE(globalSettings().amPm, true);
        QCOMPARE(globalSettings().forceVodTitle, false);
        QVERIFY(!globalSettings().lastModeOpened);

        // An unreadable copy fails and leaves the record in force untouched.
        const Settings before = globalSettings();
        PreferencesStore::instance().setString(QStringLiteral("settings"), QStringLiteral("{\"videoAspectRatio\":9}"));
        QVERIFY_THROWS_EXCEPTION(SettingsFormatError, loadStoredSettings());
        // A syntax error must surface as the same exception type as a bad value, so callers need
        // to catch only one.
        PreferencesStore::instance().setString(QStringLiteral("settings"), QStringLiteral("{not json"));
        QVERIFY_THROWS_EXCEPTION(SettingsFormatError, loadStoredSettings());
        // Nested deep enough to overflow the parser's stack.
        const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
        PreferencesStore::instance().setString(QStringLiteral("settings"), QStringLiteral("{\"volume\":") + deep + "}");
        QVERIFY_THROWS_EXCEPTION(SettingsFormatError, loadStoredSettings());
        // One comparison covers the three failed loads, so decoding has to finish before the
        // global record is assigned.
        QCOMPARE(globalSettings(), before);
    }

    void savesWholeRecordWithEveryChange()
    {
        setLastPlaylistOpened(globalSettings(), QStringLiteral("uuid-1"));
        globalSettings().amPm = true;
        saveSettings();
        const json stored = storedSettings();
        // The 17 keys are those listed in newRecordEncodesAllKeysInOrder; a new field changes both
        // places.
        QCOMPARE(stored.size(), size_t(17));
        QCOMPARE(stored["lastPlaylistOpened"].get<std::string>(), std::string("uuid-1"));
        QCOMPARE(stored["amPm"].get<bool>(), true);

        // A fresh store on the same file reads back what was written.
        PreferencesStore::useFile(m_dir.filePath(QStringLiteral("prefs.ini")));
        // Puts the record in memory back to its defaults, so the values checked below can only
        // come from the file.
        globalSettings() = Settings{};
        QVERIFY(loadStoredSettings());
        QCOMPARE(globalSettings().lastPlaylistOpened, std::optional<QString>(QStringLiteral("uuid-1")));
        QCOMPARE(globalSettings().amPm, true);
    }

    void preferencesKeepTextExactlyAndPrivately()
    {
        // Commas, semicolons, quotes and a leading @ have a meaning of their own in QSettings ini
        // files, and the accented letter tests the encoding.
        const QString text = QStringLiteral("{\"a\":\"x, y; \\\"z\\\" \u00e9\",\"b\":[1,2],\"c\":\"@at\"}");
        PreferencesStore::instance().setString(QStringLiteral("0b1e-uuid_settings"), text);
        PreferencesStore::useFile(m_dir.filePath(QStringLiteral("prefs.ini")));
        QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("0b1e-uuid_settings")),
                 std::optional<QString>(text));
        QVERIFY(!PreferencesStore::instance().getString(QStringLiteral("db-version")));
        // Only the read bits of group and others are masked out and compared, and neither may be
        // set.
        QCOMPARE(QFile::permissions(m_dir.filePath(QStringLiteral("prefs.ini")))
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    void failedWriteIsReported()
    {
        // A file in place of the folder cannot be written, even by root.
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PreferencesStore::useFile(m_dir.filePath(QStringLiteral("blocker/prefs.ini")));
        globalSettings().amPm = true;
        QVERIFY_THROWS_EXCEPTION(PreferencesError, saveSettings());
        // A failed save does not roll back the change in memory.
        QCOMPARE(globalSettings().amPm, true);
    }

    // A disk that fills and is freed again: the write that met it fails and leaves the value
    // as the file has it; the writes after it are judged on their own and go through.
    void eachWriteIsJudgedOnItsOwn()
    {
        const QString path = m_dir.filePath(QStringLiteral("own/prefs.ini"));
        PreferencesStore::useFile(path);
        PreferencesStore &store = PreferencesStore::instance();
        store.setString(QStringLiteral("a"), QStringLiteral("1"));
        {
            // Writes are refused for as long as this object lives, so the braces decide where the
            // disk has room again.
            testsupport::NoRoomForWrites full;
            QVERIFY_THROWS_EXCEPTION(PreferencesError, store.setString(QStringLiteral("a"), QStringLiteral("2")));
            QVERIFY_THROWS_EXCEPTION(PreferencesError, store.remove(QStringLiteral("a")));
            QCOMPARE(store.getString(QStringLiteral("a")), std::optional(QStringLiteral("1")));
        }
        store.setString(QStringLiteral("b"), QStringLiteral("3"));
        // Removing a key that was never stored must not throw.
        store.remove(QStringLiteral("c"));
        // Reads the file with a separate QSettings object, so the result does not depend on what
        // the store itself answers.
        const QSettings file(path, QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("a")).toString(), QStringLiteral("1"));
        QCOMPARE(file.value(QStringLiteral("b")).toString(), QStringLiteral("3"));
        // The change refused on the full disk does not reach the file with a later write.
        PreferencesStore::useFile(path);
        QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("a")), std::optional(QStringLiteral("1")));
    }
};

TARNOVELLE_TEST(SettingsTest)
#include "tst_settings.moc"
