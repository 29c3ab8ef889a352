#pragma once

#include <QJSEngine>

class QQmlEngine;

namespace tarnovelle {

// The one process-wide object of a class that QML also reaches as a singleton (QML_SINGLETON):
// made on first use, never deleted, and kept by C++ in every engine that asks for it. A class
// derives from AppSingleton<itself> beside QObject, and befriends it when its constructor is
// private.
template <class T>
class AppSingleton {
public:
    static T &instance()
    {
        static T *const object = [] {
            auto *made = new T;
            QJSEngine::setObjectOwnership(made, QJSEngine::CppOwnership);
            return made;
        }();
        return *object;
    }

    // QML's factory of the singleton: every engine gets the one object.
    static T *create(QQmlEngine *, QJSEngine *) { return &instance(); }

protected:
    AppSingleton() = default;
    ~AppSingleton() = default;
};

} // namespace tarnovelle
