/*
 * Gathers the test factories while the program's static objects are being built, keyed by file
 * name, so main can look one up or run them in key order.
 */
#include "test_registry.h"

#include <QFileInfo>
#include <QMap>
#include <QString>

namespace testsupport {

QMap<QString, TestFactory> &registeredTests()
{
    // A local static is built at first use, so registrations from other files work in whatever
    // order those files are initialised.
    static QMap<QString, TestFactory> tests;
    return tests;
}

int registerTest(const char *file, TestFactory factory)
{
    // "tests/views/tst_icon_glyphs.cpp" becomes "tst_icon_glyphs", then "icon_glyphs". A second
    // class registered from the same file would replace the first.
    QString name = QFileInfo(QString::fromUtf8(file)).completeBaseName();
    if (name.startsWith(QLatin1String("tst_")))
        name = name.mid(4);
    registeredTests().insert(name, std::move(factory));
    return registeredTests().size();
}

} // namespace testsupport
