#pragma once

namespace app {

// The market feed's message codes. 799 (the server-time acknowledgement) has no field: it
// is written where 798 is answered.
struct ProtocolCode {
    static constexpr int msgCodeState = 714;                 // in: trade status of one symbol
    static constexpr int msgGetServerTimestamp = 798;        // in: server time
    static constexpr int msgStockWatch = 2001;               // in
    static constexpr int msgHotEvent = 5001;                 // in: JSON
    static constexpr int msgBulletChat = 5002;               // in: text
    static constexpr int msgBroadcastEvent = 5005;           // in
    static constexpr int msgRequestKLines = 10002;           // out: K-line subscription
    static constexpr int msgRequestStockAdvanced = 10003;    // out: quote subscription / in: its ack
    static constexpr int msgKLineQuote = 10004;              // in: live bar
    static constexpr int msgAdvancedQuote = 10005;           // in: quote
    static constexpr int msgGetHistoryFile = 10006;          // out: request / in: file list
    static constexpr int msgFirstKLineQuote = 10007;         // in: first series
    static constexpr int msgWarnOperation = 10017;           // in: alert operation
    static constexpr int msgLoginMarket = 10018;             // out: login / in: its answer
    static constexpr int msgRequestStockAdvancedShort = 10020; // out / in: its ack
    static constexpr int msgDanmakuStockRoom = 10024;        // out: join or leave a room
    static constexpr int msgVolTickQuote = 10025;            // in: volume-tick update
    static constexpr int msgChangeVolTick = 10027;           // in: ignored
    static constexpr int msgStockWatchRequest = 10100;       // out
    static constexpr int msgVolTickRequest = 10124;          // out
    static constexpr int msgFirstVolTickQuote = 10126;       // in: first volume-tick snapshot
    static constexpr int msgTrend = 20002;                   // out: request / in: series

    // The sub-operations of the alert command (10017) and its success result.
    static constexpr int msgKindRequest = 2;                 // the kind every request is sent with
    static constexpr int warnGetList = 1;
    static constexpr int warnSet = 2;
    static constexpr int warnDel = 3;
    static constexpr int warnDelUser = 4;                    // in only: all price alerts gone
    static constexpr int warnTrigger = 5;                    // in only
    static constexpr int indexWarnGetList = 11;
    static constexpr int indexWarnSet = 12;
    static constexpr int indexWarnDel = 13;
    static constexpr int indexWarnDelUser = 14;              // in only
    static constexpr int indexWarnTrigger = 15;              // in only
    static constexpr int warnResultSuccess = 1;
};

} // namespace app
