#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace testsupport {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

// Registers a Qt Test class under the name of the file it is defined in (tst_<name>.cpp).
int registerTest(const char *file, TestFactory factory);

} // namespace testsupport

// Put once at the end of tests/<area>/tst_<name>.cpp, after the test class.
#define TARNOVELLE_TEST(Class)                                                                  \
    static const int tarnovelleTestRegistration_##Class =                                      \
        ::testsupport::registerTest(__FILE__, [] { return std::make_unique<Class>(); });
