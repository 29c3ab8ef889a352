#include "support/test_registry.h"

#include "catalog/json_text.h"

#include <QTest>

using namespace tarnovelle;

class JsonTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nestingDepth_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("tooDeep");   // with a limit of 3
        QTest::newRow("flat") << QByteArray("[1,2,{\"a\":3}]") << false;
        QTest::newRow("one level past") << QByteArray("[[{\"a\":[]}]]") << true;
        QTest::newRow("three levels") << QByteArray("[[{\"a\":1}]]") << false;
        QTest::newRow("siblings do not add up") << QByteArray("[[[]],[[]],[[]]]") << false;
        QTest::newRow("brackets in a string") << QByteArray("[\"[[[[{{{{\"]") << false;
        QTest::newRow("escaped quote in a string") << QByteArray("[\"\\\"[[[[\"]") << false;
        QTest::newRow("escaped backslash ends the string") << QByteArray("[\"\\\\\",[[[]]]]") << true;
        QTest::newRow("not JSON, unbalanced") << QByteArray("[[[[") << true;
    }
    void nestingDepth()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, tooDeep);
        QCOMPARE(jsonNestedDeeperThan(std::string_view(text.constData(), size_t(text.size())), 3), tooDeep);
    }

    void parsesOrDiscards()
    {
        QCOMPARE(parseJsonText("{\"a\":[1,2]}").at("a").size(), std::size_t(2));
        QVERIFY(parseJsonText("{oops").is_discarded());
        const std::string limit = std::string(maxJsonDepth, '[') + std::string(maxJsonDepth, ']');
        QVERIFY(parseJsonText(limit).is_array());
        // One level more is refused before the parser, whose recursion would overflow the
        // stack long before 100,000 levels.
        QVERIFY(parseJsonText("[" + limit + "]").is_discarded());
        QVERIFY(parseJsonText(std::string(100000, '[') + std::string(100000, ']')).is_discarded());
    }
};

TARNOVELLE_TEST(JsonTextTest)
#include "tst_json_text.moc"
