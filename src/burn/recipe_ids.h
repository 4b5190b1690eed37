#pragma once
// The write recipes by what they write and how. The numbers are what config.ini, the records and
// the model table have always stored, so they never change.
namespace quenlor::recipe {

inline constexpr int SwdevinfoThenRemoveSettings = 0;  // swdevinfo serialno/mac, then pm uninstall
inline constexpr int P4MacTextAndSerial = 1;           // dd: MAC text at 0x00, serial at 0x100
inline constexpr int Unifykeys = 2;                    // usid and mac keys through unifykeys
inline constexpr int TaggedSerialIntoP14 = 3;  // the tagged serial into mmcblk0p14, port 5555
inline constexpr int P4MacBytesAndSerial = 4;  // dd: raw MAC bytes at 0x24, serial at 0x54
inline constexpr int WriteDeviceInfo = 5;      // writedeviceinfo sn/mac
inline constexpr int Skset = 6;                // skset sn/mac
inline constexpr int P4AndP11OnPort5888 = 7;   // MAC into mmcblk0p4, both into mmcblk0p11
inline constexpr int TaggedSerialIntoP14OnPort30016 = 8;
inline constexpr int UnifykeysWithRightsCheck = 9;  // as Unifykeys, then ls /data/local
inline constexpr int AmlKeysHex = 10;               // aml_keys, values hex-dumped on the box

}  // namespace quenlor::recipe
