/*
 * Checks a JSON reader in three ways: its depth check alone, its limits and refusals, and its
 * agreement with nlohmann's parser on the same text. Failures are expected as discarded values,
 * not exceptions, so the tests can inspect each result directly.
 */
#include "support/test_registry.h"

#include "catalog/json_text.h"

#include <QTest>

using namespace tarnovelle;

class JsonTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Arrays and objects count towards the same depth, and a text is too deep once a fourth level
    // opens.
    void nestingDepth_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("tooDeep");   // with a limit of 3
        QTest::newRow("flat") << QByteArray("[1,2,{\"a\":3}]") << false;
        // The levels are array, array, object, array: 4, one more than allowed.
        QTest::newRow("one level past") << QByteArray("[[{\"a\":[]}]]") << true;
        QTest::newRow("three levels") << QByteArray("[[{\"a\":1}]]") << false;
        // Seven brackets open in all, but never more than three at the same time.
        QTest::newRow("siblings do not add up") << QByteArray("[[[]],[[]],[[]]]") << false;
        QTest::newRow("brackets in a string") << QByteArray("[\"[[[[{{{{\"]") << false;
        // The escaped quote does not end the string, so the four brackets after it are still text.
        QTest::newRow("escaped quote in a string") << QByteArray("[\"\\\"[[[[\"]") << false;
        // Here the backslash is itself escaped, so the next quote does end the string. The outer
        // array and the three after it make 4 levels.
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
        // Exactly the permitted number of levels, so the limit itself is still accepted.
        const std::string limit = std::string(maxJsonDepth, '[') + std::string(maxJsonDepth, ']');
        QVERIFY(parseJsonText(limit).is_array());
        // One level more is refused before the parser, whose recursion would overflow the
        // stack long before 100,000 levels.
        QVERIFY(parseJsonText("[" + limit + "]").is_discarded());
        QVERIFY(parseJsonText(std::string(100000, '[') + std::string(100000, ']')).is_discarded());
    }

    // The reader gives what nlohmann's own parser gives: member order, number kinds, a
    // repeated key in its first place with its last value (also past the point where an
    // object's keys get an index), and the refusals.
    void readsAsTheLibraryParserDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("number out of range") << QByteArray(R"({"z":1,"e":1e400})");
        // The large number is the highest unsigned 64-bit value, which a double could not hold
        // exactly.
        QTest::newRow("numbers") << QByteArray(R"({"z":1,"a":-2,"m":18446744073709551615,"r":2.0,"s":"\u00e9\n"})");
        // The outer object must come out as {"a":{"x":[1,{"a":4}]},"b":2,"c":null}.
        QTest::newRow("repeated key") << QByteArray(R"({"a":1,"b":2,"a":{"x":[1,{"a":3,"a":4}]},"c":null})");
        QByteArray wide = "{";
        for (int i = 0; i < 100; ++i)
            wide += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
        // The loop leaves a comma at the end, so this tail continues the same object and repeats
        // keys from its start and its end.
        QTest::newRow("repeated keys in a wide object") << wide + R"("k3":"again","k99":[],"k0":{"k0":0},"last":true})";
        QTest::newRow("arrays of objects") << QByteArray(R"([{"a":1},[],{},[[{"b":[true,false,null]}]]])");
        QTest::newRow("scalar") << QByteArray(R"("text")");
        QTest::newRow("trailing text") << QByteArray(R"({"a":1} x)");
        QTest::newRow("trailing comma") << QByteArray(R"({"a":1,})");
        QTest::newRow("bad UTF-8") << QByteArray("[\"\xff\"]");
        QTest::newRow("control character in a string") << QByteArray("[\"a\x01\"]");
        QTest::newRow("empty") << QByteArray();
    }
    void readsAsTheLibraryParserDoes()
    {
        QFETCH(QByteArray, text);
        const std::string_view view(text.constData(), size_t(text.size()));
        // The last argument turns parse exceptions off, so refused text gives a discarded value
        // here too.
        const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(view, nullptr, false);
        const nlohmann::ordered_json read = parseJsonText(view);
        QCOMPARE(read.is_discarded(), expected.is_discarded());
        if (!expected.is_discarded())
            QCOMPARE(read.dump(), expected.dump());
    }
};

TARNOVELLE_TEST(JsonTextTest)
#include "tst_json_text.moc"
