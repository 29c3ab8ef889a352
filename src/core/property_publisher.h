#pragma once

#include <QHash>
#include <QVariant>

class QObject;
struct QMetaObject;

namespace tarnovelle {

// Lets a state change several of its values at once and then emit the change signal of each
// property whose value moved, so a view re-evaluates only the bindings that depend on it. It
// covers the properties that `declaredFrom` and the classes below it declare (a base's own
// properties keep their own signals).
class PropertyPublisher {
public:
    PropertyPublisher(QObject *object, const QMetaObject &declaredFrom);

    // Takes the current values as the published ones, without a signal (for a state that is
    // complete, so that its first change emits only what it changed).
    void remember();
    // Emits the change signal of each property whose value differs from the one published last;
    // one never published counts as changed.
    void publish();

private:
    void compare(bool emitChanges);

    QObject *m_object;
    const QMetaObject *m_declaredFrom;
    // The values last published, by property index.
    QHash<int, QVariant> m_published;
};

} // namespace tarnovelle
