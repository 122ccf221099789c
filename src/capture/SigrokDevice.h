// Real analyzers through libsigrok. A device is named by a text of the form
// DRIVER[:key=value...]: "demo" is libsigrok's built-in demonstration device,
// "fx2lafw" the Cypress FX2 family; "conn" and "serialcomm" tell a driver
// where to look, "pattern" picks the demo device's logic pattern and
// "logic_channels" asks the demo device for that many logic channels.
//
// The device turns libsigrok's logic packets into stamped records as they
// arrive (records only where a recorded channel changes); analog channels are
// not recorded. It records at most its first sixteen logic channels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureDevice.h"

struct TSigrokDeviceRef {
  std::string DeviceName;  // what OpenSigrokDevice takes
  std::string Name;  // for the device choice, e.g. "Demo device (demo)"
};

// The devices a scan of every libsigrok driver finds without being told where
// to look (USB devices, and the demo device). May take a few seconds.
std::vector<TSigrokDeviceRef> ScanSigrokDevices();

// Opens a device; on failure returns null and sets Error to a message for the
// user ("no device found", "busy", a bad option).
std::shared_ptr<TCaptureDevice> OpenSigrokDevice(const std::string& DeviceName, std::string& Error);
