#pragma once

#include "catalog/account.h"
#include "support/fixture_server.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace testsupport {

// The playlist service and one IPTV panel on loopback. The service is installed as the
// program's playlist service address for the fixture's lifetime (the previous value comes
// back afterwards). Its sign-in answers send accounts to the panel server, so catalogue and
// EPG actions scripted on panel() are what a signed-in account reaches.
class PanelFixture {
public:
    PanelFixture();
    ~PanelFixture();
    PanelFixture(const PanelFixture &) = delete;
    PanelFixture &operator=(const PanelFixture &) = delete;

    FixtureServer &service() { return m_service; }
    FixtureServer &panel() { return m_panel; }

    // The credentials the service accepts.
    QString username = QStringLiteral("viewer");
    QString password = QStringLiteral("s3cret-pass");

    // A typical "server_info": the panel's address, its clock equal to ours (time shift 0).
    nlohmann::ordered_json serverInfo() const;
    // A typical "user_info": Active, auth 1, expiry in 30 days (as text), 2 connections.
    nlohmann::ordered_json userInfo() const;
    // The whole sign-in answer: server_info, user_info and "tarnovelle": false.
    nlohmann::ordered_json signInAnswer() const;

    // The service answers sign-ins and account checks: `answer` (signInAnswer() when null) for
    // the accepted credentials, 404 for any others.
    void acceptSignIn(nlohmann::ordered_json answer = nullptr);
    // The service answers every sign-in with this status and body.
    void answerSignIn(int status, const QByteArray &body, const QByteArray &contentType = "application/json");

    // An account as a successful sign-in against this fixture leaves it.
    tarnovelle::Account signedInAccount(const QString &listId = QStringLiteral("L1")) const;

    // The service's clock text in the form the service sends ("yyyy-MM-dd HH:mm:ss", local).
    static QString serviceTime(const QDateTime &time);

private:
    FixtureServer m_service;
    FixtureServer m_panel;
    QString m_previousServiceAddress;
};

} // namespace testsupport
