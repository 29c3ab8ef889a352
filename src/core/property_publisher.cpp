/*
 * Keeps a copy of each notifying property's value and compares the live values with it. Both
 * public calls run the same comparison and store what they find; they differ only in whether
 * signals follow.
 */
#include "core/property_publisher.h"

#include <QMetaProperty>
#include <QObject>

namespace tarnovelle {

PropertyPublisher::PropertyPublisher(QObject *object, const QMetaObject &declaredFrom)
    : m_object(object), m_declaredFrom(&declaredFrom)
{
}

void PropertyPublisher::remember() { compare(false); }

void PropertyPublisher::publish() { compare(true); }

void PropertyPublisher::compare(bool emitChanges)
{
    const QMetaObject *meta = m_object->metaObject();
    for (int index = m_declaredFrom->propertyOffset(); index < meta->propertyCount(); ++index) {
        const QMetaProperty property = meta->property(index);
        if (!property.hasNotifySignal())
            continue;
        QVariant value = property.read(m_object);
        QVariant &published = m_published[index];
        if (published.isValid() && published == value)
            continue;
        // Stored before the signal goes out, so a slot that calls publish() again finds this
        // property unchanged.
        published = std::move(value);
        if (emitChanges)
            property.notifySignal().invoke(m_object, Qt::DirectConnection);
    }
}

} // namespace tarnovelle
