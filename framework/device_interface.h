#pragma once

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
    // library. Devices that publish no values refuse every query.
    virtual float Get_Value(unsigned int /*index*/, const std::string& /*name*/) const {
        throw std::out_of_range("数据未就绪");
    }

    // Hands a cached record back to the device as text; forwards its bytes.
    virtual bool LoadFromCache(const std::string& data) {
        return LoadFromCache(reinterpret_cast<const unsigned char*>(data.data()),
                             static_cast<int>(data.size()));
    }

    // Hands a cached record back to the device. The result says whether the
    // record was taken.
    virtual bool LoadFromCache(const unsigned char* data, int length) = 0;

    virtual unsigned int DataId() const { return data_id_; }

    virtual const std::string& DeviceType() const { return device_type_; }

    // Device-specific control requests; -2 means "not supported".
    virtual int DeviceIoControl(int /*code*/, const void* /*in*/, int /*in_size*/, void* /*out*/,
                                int /*out_size*/, int& /*returned*/) {
        return -2;
    }

    // Called at the end of every poll round.
    virtual void RoundDone() {}

    virtual bool UseControllerDb() { return use_controller_db_; }

protected:
    ~VDeviceInterface() = default;

    unsigned int data_id_ = 0;  // set by the host
    std::string device_type_;   // set by each driver's constructor
    bool use_controller_db_ = false;
};
