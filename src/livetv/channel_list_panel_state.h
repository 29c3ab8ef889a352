#pragma once

#include "catalog/catalog_item.h"
#include "catalog/epg_programme.h"
#include "catalog/playlist.h"
#include "livetv/channel_list_model.h"
#include "livetv/live_column.h"
#include "livetv/live_session.h"
#include "views/key_receiver.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace tarnovelle {

// The middle column of the live TV screen: the channels of the selected category as a list
// whose current row the arrow keys move (a single press wraps around, a held key stops at the
// end) and the view follows with an eased scroll. It shows the live session's channels and
// follows its selected channel, focus column and full screen. It reports a chosen channel and a
// channel's menu request; what they mean is the screen's business.
class ChannelListPanelState : public QObject, public KeyReceiver {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the live TV screen")
    Q_PROPERTY(tarnovelle::ChannelListModel *model READ model CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool listFocused READ listFocused NOTIFY listFocusedChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)
    Q_PROPERTY(bool showNumbers READ showNumbers NOTIFY showNumbersChanged)
    // Digits of the widest channel number of the list: the number column fits it whole.
    Q_PROPERTY(int numberDigits READ numberDigits NOTIFY numberDigitsChanged)

public:
    static constexpr int scrollMs = 350;
    static constexpr int jumpDelayMs = 500;
    static constexpr int refocusDelayMs = 100;

    explicit ChannelListPanelState(const LiveSession &session, QObject *parent = nullptr);

    // Reads the channel-number setting and shows the session's channels.
    void start();
    // A picker or the search lies over the list and has the keys.
    void setCovered(bool covered);
    // Programmes of these channels arrived.
    void refreshChannels(const QSet<QString> &epgIds) { m_model.refreshChannels(epgIds); }
    void refreshFavourite(qint64 streamId) { m_model.refreshFavourite(streamId); }

    // The list's keys while it has the focus: up and down walk it (a single press wraps at the
    // ends), select chooses the current channel, a hold asks for its menu; left, right and back
    // do nothing.
    QCoro::Task<bool> keyUp(int step) override;
    QCoro::Task<bool> keyDown(int step) override;
    QCoro::Task<bool> keyLeft(int) override { return keyTaken(); }
    QCoro::Task<bool> keyRight(int) override { return keyTaken(); }
    QCoro::Task<bool> keySelect() override;
    QCoro::Task<bool> keyLongSelect() override;
    QCoro::Task<BackAnswer> keyBack() override { return backAnswer(BackAnswer::Stay); }
    QCoro::Task<bool> refocus() override;

    ChannelListModel *model() { return &m_model; }
    int currentIndex() const { return m_currentIndex; }
    bool listFocused() const { return m_session.focusColumn() == LiveColumn::ChannelList && !m_covered; }
    bool empty() const { return m_session.channels().empty(); }
    bool showNumbers() const { return m_showNumbers; }
    int numberDigits() const { return m_numberDigits; }
    int channelCount() const { return int(m_session.channels().size()); }

    // The view tells whether a list is attached (scrolls go nowhere without one). The first
    // attachment is the list's start: its current row becomes the selected channel's.
    Q_INVOKABLE void setViewAttached(bool attached);
    Q_INVOKABLE void tapRow(int row);
    // The view tells which rows it shows; the rows far from them let their programmes go.
    Q_INVOKABLE void setRowsInView(int first, int last);
    // The rows in view; the current row until the view has told.
    int firstRowInView() const { return m_rowsInView ? m_firstInView : m_currentIndex; }
    int lastRowInView() const { return m_rowsInView ? m_lastInView : m_currentIndex; }
    Q_INVOKABLE void menuRow(int row);

    // Scrolls the list to the current row: 350 ms divided by the key's repeat step.
    void scrollToCurrentChannel(int step);
    static int scrollDurationMs(int step) { return scrollMs / std::max(1, step); }
    qreal scrollAlignment() const { return channelCount() > 6 ? 0.4 : 0.0; }

Q_SIGNALS:
    void currentIndexChanged();
    void listFocusedChanged();
    void emptyChanged();
    void showNumbersChanged();
    void numberDigitsChanged();
    // The view scrolls (animated, eased) or, for 0 ms, jumps to the row, putting its top at
    // `alignment` of the height.
    void scrollRequested(int row, int durationMs, qreal alignment);
    // A channel was chosen (select or a tap), or its menu asked for (a hold or its row's button).
    void channelChosen(tarnovelle::ChannelPtr channel);
    void menuRequested(tarnovelle::ChannelPtr channel);
    void rowsInViewChanged();

private:
    void moveTo(int index, int step);
    void setCurrentIndex(int index);
    // The selected channel's row (by its record), 0 when it is not listed.
    int selectedRow() const;
    void showChannels();
    void followSelection();
    void showPlayingRow();
    void announceFocus();
    void measureNumbers();

    const LiveSession &m_session;
    ChannelListModel m_model;
    bool m_covered = false;
    bool m_listFocused = true;
    bool m_empty = true;
    // The channel the list last followed: another record of it is no new selection.
    std::optional<std::pair<qint64, QString>> m_followed;
    int m_currentIndex = 0;
    bool m_showNumbers = true;
    int m_numberDigits = 1;
    bool m_viewAttached = false;
    bool m_shownOnce = false;
    bool m_rowsInView = false;
    int m_firstInView = 0;
    int m_lastInView = 0;
    QTimer m_jumpTimer;
};

} // namespace tarnovelle
