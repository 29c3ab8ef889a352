#pragma once

#include "views/icon_glyphs.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tarnovelle {

// One row of a short list of choices: its label, an optional icon and a number the owner
// gives it (a type, an id).
struct LabelRow {
    QString label;
    IconGlyph icon{};   // not valid: no icon
    int value = 0;

    bool operator==(const LabelRow &other) const
    {
        return label == other.label && icon.text == other.icon.text && icon.family == other.icon.family
            && value == other.value;
    }
};

// A short list of labelled choices (tabs, sort options, seasons) for a view's Repeater or
// chooser. Roles: `label`, `icon` (an icon glyph, or null), `value`.
class LabelRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("filled by the screen that shows it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { LabelRole = Qt::UserRole + 1, IconRole, ValueRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const std::vector<LabelRow> &rows() const { return m_rows; }
    QStringList labels() const;
    // Replaces the rows; the same rows again change nothing.
    void setRows(std::vector<LabelRow> rows);

Q_SIGNALS:
    void countChanged();

private:
    std::vector<LabelRow> m_rows;
};

} // namespace tarnovelle
