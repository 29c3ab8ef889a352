/*
 * Stands in for a real player in tests: commands append a line of text to one list in call order,
 * while picture settings go to a list of their own. No media is played, and of the state only
 * hasMedia changes by itself, on open and stop; the rest is what the test writes into fakeState.
 */
#pragma once

#include "player/media_player.h"

#include <QStringList>

namespace playertest {

// A scripted player: records every call and lets the test set its state and raise events.
class FakeMediaPlayer : public tarnovelle::MediaPlayer {
    Q_OBJECT
public:
    tarnovelle::MediaPlayerState fakeState;
    QStringList calls;
    QList<tarnovelle::PictureProperties> pictures;
    // The answer selectTrack gives; addSubtitle succeeds regardless of it.
    bool selectionsSucceed = true;

    // Returns a reference, so a change the test makes to fakeState shows at once to whoever holds
    // it.
    const tarnovelle::MediaPlayerState &state() const override { return fakeState; }
    void open(const QString &address) override
    {
        calls << QStringLiteral("open ") + address;
        fakeState.hasMedia = true;
    }
    void play() override { calls << QStringLiteral("play"); }
    void pause() override { calls << QStringLiteral("pause"); }
    void playOrPause() override { calls << QStringLiteral("playOrPause"); }
    void stop() override
    {
        calls << QStringLiteral("stop");
        fakeState.hasMedia = false;
    }
    void seek(tarnovelle::TimeSpan position) override
    {
        // The span counts microseconds and is logged in seconds: 1500000 becomes "seek 1.5".
        calls << QStringLiteral("seek %1").arg(position.count() / 1000000.0);
    }
    void setVolume(double volume) override { calls << QStringLiteral("volume %1").arg(volume); }
    QCoro::Task<bool> selectTrack(tarnovelle::TrackKind kind, QString id) override
    {
        calls << QStringLiteral("select %1 %2").arg(int(kind)).arg(id);
        co_return selectionsSucceed;
    }
    QCoro::Task<bool> addSubtitle(QString text, QString title) override
    {
        // Both texts are filled in by one call, so a "%2" inside the title stays as it is.
        calls << QStringLiteral("addSubtitle %1: %2").arg(title, text);
        co_return true;
    }
    void setPicture(const tarnovelle::PictureProperties &picture) override { pictures << picture; }

    // Calls that start with the prefix.
    QStringList callsStartingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &c : calls) {
            if (c.startsWith(prefix))
                out << c;
        }
        return out;
    }
};

} // namespace playertest
