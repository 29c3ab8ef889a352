#pragma once

#include "core/property_publisher.h"
#include "views/app_singleton.h"
#include "views/column_key_receiver.h"
#include "views/menu_action.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tarnovelle {

// The one app-wide option menu: its state (drawn by OptionMenuOverlay in the overlay layer
// above the page stack) and the keys it takes while open. Created on first use.
class OptionMenuController : public QObject, public ColumnKeyReceiver, public AppSingleton<OptionMenuController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool menuVisible READ menuVisible NOTIFY menuVisibleChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QStringList labels READ labels NOTIFY labelsChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
    Q_PROPERTY(bool hasSubtitle READ hasSubtitle NOTIFY hasSubtitleChanged)

public:
    // Opens the menu (or replaces what it shows) with the entries and a "Back" entry after
    // them. The selection is kept inside the list.
    void openOptionMenu(QList<MenuAction> entries, const QString &title, int selectedIndex = 0,
                        std::optional<QString> subtitle = std::nullopt);
    void close();

    // The menu takes the keys while this is set.
    bool isOpen() const { return m_visible; }
    // The keys the page host sends while the menu is open: up and down move, select chooses,
    // back closes; the others do nothing.
    QCoro::Task<bool> keyUp(int step) override;
    QCoro::Task<bool> keyDown(int step) override;
    QCoro::Task<bool> keySelect() override;
    QCoro::Task<bool> keyLongSelect() override { return keyTaken(); }
    QCoro::Task<BackAnswer> keyBack() override;
    QCoro::Task<bool> refocus() override { return keyTaken(); }

    bool menuVisible() const { return m_visible; }
    bool shown() const { return m_visible && !m_entries.isEmpty(); }
    int selectedIndex() const { return m_selectedIndex; }
    QStringList labels() const;
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle.value_or(QString()); }
    bool hasSubtitle() const { return m_subtitle.has_value(); }
    int entryCount() const { return int(m_entries.size()); }

    // A tap on an entry: closes the menu, then runs the entry's action.
    Q_INVOKABLE void tapEntry(int index);

Q_SIGNALS:
    void menuVisibleChanged();
    void shownChanged();
    void selectedIndexChanged();
    void labelsChanged();
    void titleChanged();
    void subtitleChanged();
    void hasSubtitleChanged();

private:
    friend class AppSingleton<OptionMenuController>;
    OptionMenuController();
    void moveBy(int delta);
    void choose(int index);

    QList<MenuAction> m_entries;
    int m_selectedIndex = 0;
    bool m_visible = false;
    QString m_title;
    std::optional<QString> m_subtitle;
    PropertyPublisher m_publisher{this, staticMetaObject};
};

// Opens the app-wide option menu; see OptionMenuController::openOptionMenu.
void openOptionMenu(QList<MenuAction> entries, const QString &title, int selectedIndex = 0,
                    std::optional<QString> subtitle = std::nullopt);

} // namespace tarnovelle
