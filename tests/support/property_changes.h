#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>

#include <memory>
#include <vector>

namespace testsupport {

// Watches every property of an object that has a change signal, to tell which of them
// announced a change (a view re-evaluates exactly the bindings of those).
class PropertyChanges {
public:
    explicit PropertyChanges(const QObject &object)
    {
        const QMetaObject *meta = object.metaObject();
        for (int index = QObject::staticMetaObject.propertyCount(); index < meta->propertyCount(); ++index) {
            const QMetaProperty property = meta->property(index);
            if (property.hasNotifySignal())
                m_spies.push_back({property.name(), std::make_unique<QSignalSpy>(&object, property.notifySignal())});
        }
    }

    // The properties whose signal came since the last call, in declaration order; a property
    // whose signal came more than once is named as often.
    QStringList take()
    {
        QStringList names;
        for (const Spy &spy : m_spies) {
            for (qsizetype i = 0; i < spy.heard->count(); ++i)
                names << spy.name;
            spy.heard->clear();
        }
        return names;
    }

private:
    struct Spy {
        QString name;
        std::unique_ptr<QSignalSpy> heard;
    };
    std::vector<Spy> m_spies;
};

} // namespace testsupport
