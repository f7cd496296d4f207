#pragma once

// The one declaration of the stand-in host's operations that record their
// call. Everything that names an operation or an argument position is made
// from this table: op::k* (the name HostCall::op carries), kOperations,
// Operation, arg::<operation>::k* (where an argument stands in
// HostCall::args) and the number of arguments that the stand-in host must
// record for each (vqt_device.cpp checks it when it compiles).
//
// One line per operation: X(Id, space, "name", (arguments, ...)). The
// arguments are those of its parameters in framework/vqt_device.h, in
// order; SendSP and SaveDeviceHistory leave out the record pointer, whose
// bytes are in HostCall::bytes, and DoBatchCheckThreshold records the
// number of queued rule values. Init and InitV record the data id.

#include <cstddef>

#define QZ_HOST_OPERATIONS(X)                                                                    \
    X(GetTtime, get_ttime, "get_ttime", (kTime))                                                 \
    X(Init, init, "Init", (kDataId))                                                             \
    X(InitV, init_v, "InitV", (kDataId))                                                         \
    X(Reset, reset, "Reset", ())                                                                 \
    X(InitSetting, init_setting, "InitSetting", ())                                              \
    X(SendSP, send_sp, "SendSP", (kTypeId, kLength, kDelayed))                                   \
    X(SendDelayData, send_delay_data, "SendDelayData", (kTypeId))                                \
    X(SendDoData, send_do_data, "SendDoData", (kChannel, kLevel))                                \
    X(ReadDi, read_di, "ReadDi", (kChannel))                                                     \
    X(ReadAi, read_ai, "ReadAi", (kChannel))                                                     \
    X(GetSpValue, get_sp_value, "Get_SP_Value", (kIndex, kName))                                 \
    X(CheckThreshold, check_threshold, "CheckThreshold", (kCheckId, kSignalName, kValue, kKind)) \
    X(CheckThresholdBool, check_threshold_bool, "CheckThresholdBool",                            \
      (kLevel, kSignalId, kAlarmId, kText, kDescription, kActive, kSequence))                    \
    X(CheckAoReport, check_ao_report, "CheckAOReport", (kSignalId, kValue))                      \
    X(DoBatchCheckThreshold, do_batch_check_threshold, "DoBatchCheckThreshold", (kCount))        \
    X(SaveDeviceHistory, save_device_history, "SaveDeviceHistory", (kLength))

#define QZ_HOST_ARGUMENTS(...) __VA_ARGS__

namespace qz::host {

enum class Operation : unsigned char {
#define QZ_HOST_ENUMERATOR(id, space, name, arguments) k##id,
    QZ_HOST_OPERATIONS(QZ_HOST_ENUMERATOR)
#undef QZ_HOST_ENUMERATOR
};

namespace op {
#define QZ_HOST_NAME(id, space, name, arguments) inline constexpr char k##id[] = name;
QZ_HOST_OPERATIONS(QZ_HOST_NAME)
#undef QZ_HOST_NAME
}  // namespace op

// Every name, in the order of the table.
inline constexpr const char* kOperations[] = {
#define QZ_HOST_NAME_ENTRY(id, space, name, arguments) op::k##id,
    QZ_HOST_OPERATIONS(QZ_HOST_NAME_ENTRY)
#undef QZ_HOST_NAME_ENTRY
};

inline constexpr const char* OperationName(Operation operation) {
    return kOperations[static_cast<std::size_t>(operation)];
}

namespace arg {
#define QZ_HOST_POSITIONS(id, space, name, arguments)            \
    namespace space {                                            \
    enum Position : std::size_t { QZ_HOST_ARGUMENTS arguments }; \
    }
QZ_HOST_OPERATIONS(QZ_HOST_POSITIONS)
#undef QZ_HOST_POSITIONS
}  // namespace arg

namespace detail {

// The number of names in a stringized argument list: "()" has none, "(a, b)" two.
constexpr std::size_t CountArguments(const char* list) {
    std::size_t commas = 0;
    bool any = false;
    for (const char* c = list; *c != '\0'; ++c) {
        if (*c == ',') ++commas;
        if (*c != '(' && *c != ')' && *c != ' ' && *c != ',') any = true;
    }
    return any ? commas + 1 : 0;
}

inline constexpr std::size_t kArgumentCounts[] = {
#define QZ_HOST_COUNT(id, space, name, arguments) CountArguments(#arguments),
    QZ_HOST_OPERATIONS(QZ_HOST_COUNT)
#undef QZ_HOST_COUNT
};

}  // namespace detail

// How many arguments HostCall::args holds for a call of the operation.
constexpr std::size_t ArgumentCount(Operation operation) {
    return detail::kArgumentCounts[static_cast<std::size_t>(operation)];
}

}  // namespace qz::host
