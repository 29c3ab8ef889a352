#pragma once

#include "shell/settings_tree.h"
#include "views/column_key_receiver.h"

#include <QAbstractListModel>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tarnovelle {

// The rows of one settings column: the children of its node (title, icon code, mirrored icon).
class SettingsRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a settings column")
public:
    enum Role { TitleRole = Qt::UserRole + 1, IconRole, MirroredRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setNode(SettingsNodePtr node);

private:
    SettingsNodePtr m_node;
};

// One column of the settings screen: the rows of a node's children, which row is highlighted
// and which one was opened, and the keys that move the highlight. Without a node the column
// is an empty darkened box.
class SettingsPanelState : public QObject, public ColumnKeyReceiver {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the settings screen")
    Q_PROPERTY(bool present READ present NOTIFY nodeChanged)
    Q_PROPERTY(tarnovelle::SettingsRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(QStringList infoLines READ infoLines NOTIFY nodeChanged)
    Q_PROPERTY(int highlightedRow READ highlightedRow NOTIFY highlightedRowChanged)
    Q_PROPERTY(int openedRow READ openedRow NOTIFY openedRowChanged)
    Q_PROPERTY(bool focused READ focused NOTIFY focusedChanged)

public:
    static constexpr int scrollMs = 350;

    explicit SettingsPanelState(QObject *parent = nullptr);

    // The screen shows `node` (none: the empty column). The same node title keeps the opened
    // row; another node forgets both rows.
    void setNode(SettingsNodePtr node);
    SettingsNodePtr node() const { return m_node; }

    // The column's own keys: up, down and select move and choose; the others do nothing.
    QCoro::Task<bool> keyUp(int step) override;
    QCoro::Task<bool> keyDown(int step) override;
    QCoro::Task<bool> keySelect() override;
    QCoro::Task<bool> keyLongSelect() override { return keyTaken(); }
    QCoro::Task<BackAnswer> keyBack() override { return backAnswer(BackAnswer::Stay); }

    bool present() const { return bool(m_node); }
    int rowCount() const { return m_node ? int(m_node->children.size()) : 0; }
    SettingsRowsModel *rows() { return &m_rows; }
    const SettingsRowsModel &rows() const { return m_rows; }
    QStringList infoLines() const { return m_node ? m_node->infoLines : QStringList(); }
    int highlightedRow() const { return m_highlightedRow; }
    int openedRow() const { return m_openedRow; }
    bool focused() const { return m_focused; }
    void setFocused(bool focused);
    // Whether the row at `row` opens a next column (it has no action).
    bool opensChildren(int row) const;

    // A tap on a row, or select on the highlighted one.
    Q_INVOKABLE void chooseRow(int row);
    void moveUp(int step);
    void moveDown(int step);
    void setHighlightedRow(int row);

Q_SIGNALS:
    void nodeChanged();
    void highlightedRowChanged();
    void openedRowChanged();
    void focusedChanged();
    // A chosen row whose node opens children.
    void rowOpened(int row);
    // The view brings `row` into view over `durationMs` (0: at once), its top at `alignment` of
    // the list's height where the list places rows that way (the shape of every list's scroll).
    void scrollRequested(int row, int durationMs, qreal alignment);

private:
    void setRows(int highlighted, int opened);

    SettingsNodePtr m_node;
    SettingsRowsModel m_rows;
    int m_highlightedRow = -1;
    int m_openedRow = -1;
    bool m_focused = false;
};

} // namespace tarnovelle
