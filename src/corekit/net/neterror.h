#pragma once

#include "corekit/json.h"
#include "corekit/net/httptransfer.h"

#include <QString>
#include <exception>
#include <optional>

namespace corekit {

// A failed request of the base request layer, handed to the caller.
class NetError : public std::exception {
public:
    NetError(int code, QString message, std::optional<ordered_json> data, QString detail = {});

    [[nodiscard]] int code() const { return m_code; }
    [[nodiscard]] const QString& message() const { return m_message; }
    [[nodiscard]] const std::optional<ordered_json>& data() const { return m_data; }
    // The multi-line request report (for logs; never holds the token or app id).
    [[nodiscard]] const QString& detail() const { return m_detail; }
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.constData(); }
    // How the transfer ended, when the error came from one (its failure kind, status, body).
    [[nodiscard]] const TransferResult& transfer() const { return m_transfer; }
    void setTransfer(TransferResult transfer) { m_transfer = std::move(transfer); }

private:
    int m_code;
    QString m_message;
    std::optional<ordered_json> m_data;
    QString m_detail;
    QByteArray m_what;
    TransferResult m_transfer;
};

// A reply envelope {status, message, data} whose status is not 200.
class ApiError : public std::exception {
public:
    ApiError(int code, QString message, ordered_json data);

    [[nodiscard]] int code() const { return m_code; }
    [[nodiscard]] const QString& message() const { return m_message; }
    [[nodiscard]] const ordered_json& data() const { return m_data; }
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.constData(); }

private:
    int m_code;
    QString m_message;
    ordered_json m_data;
    QByteArray m_what;
};

// Text of a decoded body in log lines: strings bare, everything else as JSON, "null" when absent.
[[nodiscard]] QString bodyText(const std::optional<ordered_json>& data);

} // namespace corekit
