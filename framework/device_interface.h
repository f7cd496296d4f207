#pragma once

// The contract between the host and a device plug-in. The headers of this
// folder declare the host's classes member for member as the host does; the
// host reaches a device only through their virtual operations.
//
// Order of calls, for each device:
//   1. The host calls get_providers after loading the library, and create()
//      of a provider once per configured device (provider.h).
//   2. Init(controller, data_id, config): the host's own; sets the data id.
//   3. InitSetting(settings): reads the device's settings and threshold
//      files. The host may call it again between rounds to reconfigure.
//   4. process(0, false) once per poll round (vqt_di_device.h); every round
//      ends in RoundDone.
//   5. The host deletes the device through a VQTVDevice pointer once no call
//      to it is running.
// After InitSetting, LoadFromCache may hand a cached record back between
// rounds; a record it takes completes a round of its own. Get_Value may come
// at any time, before the first round too. Providers may be released before
// or after the devices they made.
//
// Threads: the plug-in starts none, and which host threads call is the
// host's. Init, InitSetting, process and LoadFromCache of one device must
// never overlap; "the poll thread" below is whichever host thread makes
// them. Get_Value, DataId, DeviceType and UseControllerDb may come from any
// thread at any time, during a round too: the device guards its record,
// data_ready_ and update_time_ with a lock of its own that is never held
// while a host operation runs. A round holds the device's rule lock while it
// evaluates the rules, host operations that the rules call included, and
// InitSetting holds it while it stores them.
//
// Failures: the plug-in catches no exception. An exception of a settings
// reader or of a host operation leaves through the host's call that led to
// it (InitSetting, process, LoadFromCache), skips the rest of that call and
// leaves the device's locks free. Value queries refuse with
// std::out_of_range.

#include <stdexcept>
#include <string>

#include "framework/host_api.h"

// Topmost interface of every device the host drives. Only inline code lives
// here, so host and plug-in each carry their own copy. The virtual operations
// are called by the host through the virtual table: their order is part of the
// contract and must never change.
//
// There is deliberately no virtual destructor here; it is first declared by
// VQTVDevice, through which the host destroys every device.
class QZ_HOST_API VDeviceInterface {
public:
    // Answers a value query by name; the unsigned argument is unused by this
    // library. Called by the host from any thread at any time; refuses by
    // throwing std::out_of_range, here for every query.
    virtual float Get_Value(unsigned int /*index*/, const std::string& /*name*/) const {
        throw std::out_of_range("数据未就绪");
    }

    // Hands a cached record back to the device as text; forwards its bytes.
    // Called by the host on the poll thread; fails as the form below does.
    virtual bool LoadFromCache(const std::string& data) {
        return LoadFromCache(reinterpret_cast<const unsigned char*>(data.data()),
                             static_cast<int>(data.size()));
    }

    // Hands a cached record back to the device. The result says whether the
    // record was taken. Called by the host on the poll thread after
    // InitSetting; an exception of the round it completes reaches the host.
    virtual bool LoadFromCache(const unsigned char* data, int length) = 0;

    // Called by the host from any thread; cannot fail.
    virtual unsigned int DataId() const { return data_id_; }

    // Called by the host from any thread, right after create() too; cannot
    // fail.
    virtual const std::string& DeviceType() const { return device_type_; }

    // Device-specific control requests; -2 means "not supported". Called by
    // the host from a thread of its choosing; a device of this library keeps
    // the host's version (vqt_device.h).
    virtual int DeviceIoControl(int /*code*/, const void* /*in*/, int /*in_size*/, void* /*out*/,
                                int /*out_size*/, int& /*returned*/) {
        return -2;
    }

    // Called at the end of every poll round, through the virtual table, by
    // the device itself on the poll thread (process, LoadFromCache); a host
    // operation's exception passes through and ends the round there.
    virtual void RoundDone() {}

    // Called by the host from any thread; cannot fail.
    virtual bool UseControllerDb() { return use_controller_db_; }

protected:
    ~VDeviceInterface() = default;

    unsigned int data_id_ = 0;  // set by the host
    std::string device_type_;   // set by each driver's constructor
    bool use_controller_db_ = false;
};
