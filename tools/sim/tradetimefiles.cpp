#include "tradetimefiles.h"

#include "simserver.h"

namespace sim {

// The service's current tables: the same format as the ones the app ships, with its own
// rows (the Hong Kong futures evening session is one the app's copy does not have).
const char* simDstRuleCsv()
{
    return "key,utc_offset,start_month,start_week,start_weekday,start_hour,end_month,end_week,end_weekday,end_hour\n"
           "GOODS,-5,3,2,0,2,11,1,0,2\n"
           "FXCM,-5,3,2,0,2,11,1,0,2\n"
           "FX$,-5,3,2,0,2,11,1,0,2\n"
           "LME,0,3,5,0,1,10,5,0,1\n";
}

const char* simTradeTimeCsv()
{
    return "code,exchange,trade_time,type\n"
           "GOODS,GOODS,DST:06:00-DST:05:00|X:07:00-X:06:00,1\n"
           "FXCM,FXCM,DST:05:00-DST:05:00|X:06:00-X:06:00,1\n"
           "Gold,CBF,21:00-02:30|09:00-10:15|10:30-11:30|13:30-15:00,0\n"
           "Silver,CBF,21:00-02:30|09:00-10:15|10:30-11:30|13:30-15:00,0\n"
           "au,SHF,21:00-02:30|09:00-10:15|10:30-11:30|13:30-15:00,2\n"
           "rb,SHF,21:00-23:00|09:00-10:15|10:30-11:30|13:30-15:00,2\n"
           "DCE,DCE,21:00-23:00|09:00-10:15|10:30-11:30|13:30-15:00,1\n"
           "CZC,CZC,21:00-23:00|09:00-10:15|10:30-11:30|13:30-15:00,1\n"
           "SH,SH,09:30-11:30|13:00-15:00,1\n"
           "SZ,SZ,09:30-11:30|13:00-15:00,1\n"
           "HSI,HKFE,09:15-12:00|13:00-16:30|17:15-03:00,0\n";
}

void addTradeTimeFiles(SimServer& server)
{
    server.addFile(QStringLiteral("dealhawk/config/tradeTimeConf/dst_rule.csv"), QByteArray(simDstRuleCsv()));
    server.addFile(QStringLiteral("dealhawk/config/tradeTimeConf/tradetime.csv"), QByteArray(simTradeTimeCsv()));
}

} // namespace sim
