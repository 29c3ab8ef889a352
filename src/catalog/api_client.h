#pragma once

#include "catalog/account.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

namespace tarnovelle {

// The result of one web request. Building one applies the server-message rule: a failed
// answer whose body is a JSON object with a text "title" and/or "body" is shown to the viewer
// at once, and messageShown tells the caller to stay silent.
struct ApiResponse {
    int statusCode;                 // the server's; 0 no answer; 400 refused (busy); 502 connect time-out
    std::optional<QString> body;    // the answer text whatever its status; nothing when empty or no answer
    bool messageShown = false;

    explicit ApiResponse(int statusCode, std::optional<QString> body = std::nullopt);
};

// True exactly while a callPlayerApi request is on the wire.
bool apiRequestInFlight();

// POSTs the parameters as a JSON object to the player API: the account's panel, or the
// playlist service when no account is given or the account is served by the service. With
// an account its credentials and "tarnovelle": "1" are added. Only one request runs at a
// time: a second one gets 400 at once and is not sent. `timeout` is both the connect and the
// receive time-out. Never throws for network failures.
QCoro::Task<ApiResponse> callPlayerApi(nlohmann::ordered_json parameters,
                                       std::optional<Account> account = std::nullopt,
                                       bool withLoadingOverlay = true, int timeout = 50);
// The same with a time-out below a second, for tests.
QCoro::Task<ApiResponse> callPlayerApi(nlohmann::ordered_json parameters, std::optional<Account> account,
                                       bool withLoadingOverlay, std::chrono::milliseconds timeout);

struct FetchTimeouts {
    std::chrono::milliseconds connect{5000};
    // A server that stalls must not hold its caller (and the caller's overlay) for ever.
    std::chrono::milliseconds receive{30000};
};

// GETs a complete address and hands back its status and text; no overlay, no one-at-a-time
// rule. An answer above maxBytes (when above 0) counts as no answer (status 0). Never throws
// for network failures.
QCoro::Task<ApiResponse> fetchText(QString address, FetchTimeouts timeouts = {}, qint64 maxBytes = 0);

// The same for bytes that are not text (archives); the status as fetchText gives it, the body
// empty unless an answer arrived. The cap is required: nothing outside is read unbounded.
struct BytesResponse {
    int statusCode = 0;
    QByteArray body;
};
QCoro::Task<BytesResponse> fetchBytes(QString address, qint64 maxBytes, FetchTimeouts timeouts = {});

} // namespace tarnovelle
