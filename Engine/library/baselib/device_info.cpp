/*
 * Sorts a numeric device model into a platform code and a device type code by ascending upper
 * bounds, so the order of the tests matters: model 12 gets platform 3 and type 4.
 */
#include "device_info.h"

DeviceInfo::DeviceInfo(DeviceModels::en model) : m_model(model)
{
    const int m = static_cast<int>(model);
    if (m <= 2) {
        m_platform = 1;
        m_deviceType = 1;
    } else if (m <= 4) {
        m_platform = 2;
        m_deviceType = 2;
    } else if (m <= 9) {
        m_platform = 3;
        m_deviceType = 3;
    } else if (m <= 15) {
        m_platform = 3;
        m_deviceType = 4;
    } else if (m == 16) {
        m_platform = 4;
        m_deviceType = 5;
    } else if (m <= 18) {
        m_platform = 5;
        m_deviceType = 6;
    } else {
        m_platform = 0;
        m_deviceType = 0;
    }
}
