#include "support/test_registry.h"

#include "views/label_rows_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;

class LabelRowsModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsRolesAndResets()
    {
        LabelRowsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy counts(&model, &LabelRowsModel::countChanged);
        model.setRows({{"Live TV", iconGlyph(IconFont::Material, 0xE387), 1}, {"Season 2", {}, 2}});
        QCOMPARE(model.count(), 2);
        QCOMPARE(model.labels(), (QStringList{"Live TV", "Season 2"}));
        const QHash<int, QByteArray> roles = model.roleNames();
        auto at = [&](int row, const char *role) { return model.index(row).data(roles.key(role)); };
        QCOMPARE(at(1, "label").toString(), QString("Season 2"));
        QCOMPARE(at(1, "value").toInt(), 2);
        QVERIFY(at(0, "icon").value<IconGlyph>().isValid());
        // A row without an icon gives the view null, which it draws as no icon.
        QCOMPARE(at(1, "icon").metaType(), QMetaType::fromType<std::nullptr_t>());
        // The same rows again leave the view alone; other rows of the same count reset it
        // without a count change.
        model.setRows({{"Live TV", iconGlyph(IconFont::Material, 0xE387), 1}, {"Season 2", {}, 2}});
        QCOMPARE(resets.size(), 1);
        model.setRows({{"Movies", {}, 2}, {"Season 2", {}, 2}});
        QCOMPARE(resets.size(), 2);
        QCOMPARE(counts.size(), 1);
        model.setRows({});
        QCOMPARE(model.count(), 0);
        QCOMPARE(counts.size(), 2);
    }
};

TARNOVELLE_TEST(LabelRowsModelTest)
#include "tst_label_rows_model.moc"
