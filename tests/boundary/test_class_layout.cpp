// The host calls a device only through its virtual table, so the slot of
// every operation is part of the contract. Under the Itanium C++ ABI a
// pointer to a virtual member function holds the slot's byte offset in the
// table, which lets the test read each slot back. The ABI marks "virtual" in
// one of two ways: most processors add 1 to the offset, while MIPS and ARM
// keep the offset as it is and set the low bit of the this-adjustment.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "drivers/qz_ac_pdu/qz_ac_pdu.h"
#include "plugin/qz_ac_pdu_provider.h"
#include "tests/support/plugin_library.h"

namespace {

template <typename MemberFunction>
std::ptrdiff_t SlotOf(MemberFunction function) {
    struct {
        std::ptrdiff_t pointer;
        std::ptrdiff_t adjustment;
    } raw;
    static_assert(sizeof(raw) == sizeof(function), "Itanium pointer to member function");
    std::memcpy(&raw, &function, sizeof raw);
    const auto slot_size = static_cast<std::ptrdiff_t>(sizeof(void*));
    if (raw.adjustment % 2 == 1) return raw.pointer / slot_size;
    EXPECT_EQ(raw.pointer % slot_size, 1) << "not a virtual function";
    return (raw.pointer - 1) / slot_size;
}

using Engine = UniDataDevice<QZ_AC_PDU_Data_t, VQTDIDevice, kQzAcPduTypeId>;

TEST(VirtualTable, SlotsFollowTheHostOrder) {
    using LoadText = bool (VDeviceInterface::*)(const std::string&);
    using LoadBytes = bool (VDeviceInterface::*)(const unsigned char*, int);
    struct Slot {
        const char* name;
        std::ptrdiff_t actual;
        std::ptrdiff_t expected;
    };
    // Slots 8 and 9 hold the complete and the deleting destructor.
    const Slot slots[] = {
        {"Get_Value", SlotOf(&VDeviceInterface::Get_Value), 0},
        {"LoadFromCache(string)", SlotOf(static_cast<LoadText>(&VDeviceInterface::LoadFromCache)),
         1},
        {"LoadFromCache(bytes)", SlotOf(static_cast<LoadBytes>(&VDeviceInterface::LoadFromCache)),
         2},
        {"DataId", SlotOf(&VDeviceInterface::DataId), 3},
        {"DeviceType", SlotOf(&VDeviceInterface::DeviceType), 4},
        {"DeviceIoControl", SlotOf(&VDeviceInterface::DeviceIoControl), 5},
        {"RoundDone", SlotOf(&VDeviceInterface::RoundDone), 6},
        {"UseControllerDb", SlotOf(&VDeviceInterface::UseControllerDb), 7},
        {"Reset", SlotOf(&VQTVDevice::Reset), 10},
        {"InitV", SlotOf(&VQTVDevice::InitV), 11},
        {"Init", SlotOf(&VQTVDevice::Init), 12},
        {"InitSetting", SlotOf(&VQTVDevice::InitSetting), 13},
        {"IsSupportDevice", SlotOf(&VQTVDevice::IsSupportDevice), 14},
        {"GetChildVDevice", SlotOf(&VQTVDevice::GetChildVDevice), 15},
        {"GetAllChildVDevices", SlotOf(&VQTVDevice::GetAllChildVDevices), 16},
        {"SendSP", SlotOf(&VQTVDevice::SendSP), 17},
        {"SendDelayData", SlotOf(&VQTVDevice::SendDelayData), 18},
        {"SendDoData", SlotOf(&VQTVDevice::SendDoData), 19},
        {"ReadDi", SlotOf(&VQTVDevice::ReadDi), 20},
        {"ReadAi", SlotOf(&VQTVDevice::ReadAi), 21},
        {"Get_SP_Value", SlotOf(&VQTVDevice::Get_SP_Value), 22},
        {"process", SlotOf(&VQTDIDevice::process), 23},
        {"RunCheckThreshold", SlotOf(&Engine::RunCheckThreshold), 24},
        {"GenJsonData", SlotOf(&Engine::GenJsonData), 25},
        // Overrides keep the slots of the operations they override.
        {"QZ_AC_PDU::Get_Value", SlotOf(&QZ_AC_PDU::Get_Value), 0},
        {"QZ_AC_PDU::InitSetting", SlotOf(&QZ_AC_PDU::InitSetting), 13},
        {"QZ_AC_PDU::process", SlotOf(&QZ_AC_PDU::process), 23},
        {"QZ_AC_PDU::RunCheckThreshold", SlotOf(&QZ_AC_PDU::RunCheckThreshold), 24},
        {"Engine::RoundDone", SlotOf(&Engine::RoundDone), 6},
        {"Engine::LoadFromCache",
         SlotOf(static_cast<bool (Engine::*)(const unsigned char*, int)>(&Engine::LoadFromCache)),
         2},
        {"Provider::create", SlotOf(&VQTDIDeviceProvider::create), 2},
    };
    for (const Slot& slot : slots) {
        EXPECT_EQ(slot.actual, slot.expected)
            << slot.name << " with " << sizeof(void*) << "-byte slots";
    }
}

TEST(ClassChain, EveryClassOfTheChainStartsAtTheSameAddress) {
    std::unique_ptr<VQTDIDevice> device = qz::test::PluginLibrary::Get().CreateDevice();
    auto* driver = static_cast<QZ_AC_PDU*>(device.get());
    const void* address = driver;
    EXPECT_EQ(static_cast<const void*>(static_cast<Engine*>(driver)), address);
    EXPECT_EQ(static_cast<const void*>(static_cast<VQTDIDevice*>(driver)), address);
    EXPECT_EQ(static_cast<const void*>(static_cast<VQTVDevice*>(driver)), address);
    EXPECT_EQ(static_cast<const void*>(static_cast<VDeviceInterface*>(driver)), address);

    ProviderList providers = qz::test::PluginLibrary::Get().get_providers()();
    const Provider* provider = providers.at(0).get();
    const auto* factory = static_cast<const VQTDIDeviceProvider*>(provider);
    EXPECT_EQ(static_cast<const void*>(factory), static_cast<const void*>(provider));
    EXPECT_EQ(static_cast<const void*>(static_cast<const QZ_AC_PDUProvider*>(factory)),
              static_cast<const void*>(provider));
}

TEST(ClassChain, NewChangeOfValueSettingIsAllZero) {
    std::map<std::string, VQTVDevice::BAOSetting> settings;
    const VQTVDevice::BAOSetting& setting = settings["any"];
    EXPECT_FALSE(setting.absolute_enabled);
    EXPECT_FALSE(setting.percentage_enabled);
    EXPECT_FALSE(setting.period_enabled);
    EXPECT_EQ(setting.absolute_change, 0.0f);
    EXPECT_EQ(setting.percentage, 0.0f);
    EXPECT_EQ(setting.period_minutes, 0.0f);
    EXPECT_EQ(setting.last_report_time, 0u);
    EXPECT_EQ(setting.last_reported_value, 0.0f);
}

}  // namespace
