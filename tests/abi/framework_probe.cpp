// Names every type of framework/ in an exported function, so that the debug
// information of this library describes them all: members, their offsets and
// sizes, bases and virtual-table slots. abidw turns that into the layout
// description that the tests hold against the committed baseline, and that
// an integrator compares with one made from the controller's own headers.

#include "framework/device_interface.h"
#include "framework/host_api.h"
#include "framework/provider.h"
#include "framework/vqt_device.h"
#include "framework/vqt_di_device.h"

#define QZ_PROBE extern "C" __attribute__((visibility("default")))

QZ_PROBE void qz_probe_device_interface(VDeviceInterface*) {}
QZ_PROBE void qz_probe_vqt_vdevice(VQTVDevice*) {}
QZ_PROBE void qz_probe_vqt_di_device(VQTDIDevice*) {}
QZ_PROBE void qz_probe_bao_setting(VQTVDevice::BAOSetting*) {}
QZ_PROBE void qz_probe_pi_alert(VQTVDevice::pi_alert_*) {}
QZ_PROBE void qz_probe_rule_value(rule_value*) {}
QZ_PROBE void qz_probe_ttime(ttime_t*) {}
QZ_PROBE void qz_probe_provider(Provider*) {}
QZ_PROBE void qz_probe_di_device_provider(VQTDIDeviceProvider*) {}
QZ_PROBE void qz_probe_provider_list(ProviderList*) {}
QZ_PROBE void qz_probe_get_providers(GetProvidersFunction) {}
