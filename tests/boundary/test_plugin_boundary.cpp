// The library as a controller sees it: loaded by path, asked for its
// providers, devices created, used and destroyed through the host's classes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <set>

#include "framework/provider.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/plugin_library.h"

namespace {

using qz::test::PluginLibrary;

// The cast to a reference throws std::bad_cast when the first provider is of another type, and
// at(0) throws on an empty list, so a wrong answer from the library fails the test at once. The
// result refers to an object the list owns and must not be used after the list is gone.
VQTDIDeviceProvider& Factory(const ProviderList& providers) {
    return dynamic_cast<VQTDIDeviceProvider&>(*providers.at(0));
}

TEST(PluginBoundary, EveryCallGivesOneNewProvider) {
    ProviderList first = PluginLibrary::Get().get_providers()();
    ProviderList second = PluginLibrary::Get().get_providers()();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(first[0].get(), second[0].get());
    // One owner means that the library keeps no shared_ptr of its own, so the provider goes when
    // the list does; the next test counts on that.
    EXPECT_EQ(first[0].use_count(), 1);
}

TEST(PluginBoundary, DevicesOutliveTheirProviderAndAreIndependent) {
    VQTVDevice* a = nullptr;
    VQTVDevice* b = nullptr;
    {
        ProviderList providers = PluginLibrary::Get().get_providers()();
        a = Factory(providers).create();
        b = Factory(providers).create();
    }
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    Json::Value config;
    a->Init(std::weak_ptr<VQTController>(), 7, config);
    b->Init(std::weak_ptr<VQTController>(), 8, config);
    EXPECT_EQ(a->DataId(), 7u);
    EXPECT_EQ(b->DataId(), 8u);
    EXPECT_EQ(a->DeviceType(), "qz_ac_pdu");
    // Deleting one device must leave the other usable, hence the question to b afterwards.
    delete a;
    EXPECT_EQ(b->DeviceType(), "qz_ac_pdu");
    delete b;
}

TEST(PluginBoundary, FreshDeviceAnswersTheInterfaceDefaults) {
    std::unique_ptr<VQTDIDevice> device = PluginLibrary::Get().CreateDevice();
    EXPECT_EQ(device->DeviceType(), "qz_ac_pdu");
    // 5 is a marker: the refused call must return -2 and leave this value as it was.
    int returned = 5;
    char out[4] = {};
    EXPECT_EQ(device->DeviceIoControl(1, nullptr, 0, out, sizeof out, returned), -2);
    EXPECT_EQ(returned, 5);
    EXPECT_EQ(device->GetChildVDevice(0), nullptr);
    EXPECT_EQ(device->GetChildVDevice(12345), nullptr);
    EXPECT_TRUE(device->GetAllChildVDevices().empty());
    for (const char* name : {"value1", "value4", ""}) {
        try {
            device->Get_Value(0, name);
            ADD_FAILURE() << "no refusal for " << name;
        } catch (const std::out_of_range& refusal) {
            EXPECT_STREQ(refusal.what(), "数据未就绪");
        }
    }
}

// Fails each allocation that create() makes in turn, until one run gets
// through: every failure must reach the caller as std::bad_alloc and leave
// nothing allocated behind.
TEST(PluginBoundary, AllocationFailureInCreateLeavesNothingBehind) {
    ProviderList providers = PluginLibrary::Get().get_providers()();
    const VQTDIDeviceProvider& factory = Factory(providers);
    for (int fail_at = 1;; ++fail_at) {
        // A new counter in each round picks the allocation that fails and starts the live count
        // anew: round 1 fails the first allocation, round 2 the second.
        qz::test::AllocationCounter counter(fail_at);
        VQTDIDevice* device = nullptr;
        try {
            device = factory.create();
        } catch (const std::bad_alloc&) {
            EXPECT_EQ(counter.Live(), 0) << "allocation " << fail_at << " failed";
            continue;
        }
        EXPECT_GT(counter.Live(), 0);
        delete static_cast<VQTVDevice*>(device);
        EXPECT_EQ(counter.Live(), 0);
        // Getting through in round 1 would mean that no allocation had failed, so the loop would
        // have tested nothing.
        EXPECT_GT(fail_at, 1) << "create() allocates the device itself";
        break;
    }
}

}  // namespace
