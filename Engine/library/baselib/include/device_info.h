#pragma once
// The record that classifies the device the program runs on.

// Device models by number (the app layer detects one at start-up).
namespace DeviceModels {
enum en : int {
    Unknown = 19,  // no known device: platform 0, device type 0
};
}

// Classifies the device the program runs on: platform and device type
// follow from the model number (see the constructor).
class DeviceInfo {
public:
    // Bands: model <= 2 -> (1, 1); 3..4 -> (2, 2); 5..9 -> (3, 3);
    // 10..15 -> (3, 4); 16 -> (4, 5); 17..18 -> (5, 6); >= 19 -> (0, 0).
    // The model is kept unchanged; the screen size starts at 0 x 0.
    explicit DeviceInfo(DeviceModels::en model = DeviceModels::Unknown);

    int GetPlatform() const { return m_platform; }
    int GetDeviceType() const { return m_deviceType; }
    DeviceModels::en GetDeviceModel() const { return m_model; }

    // Screen size in pixels, written by the app layer once its view exists.
    float GetScreenWidth() const { return m_screenWidth; }
    float GetScreenHeight() const { return m_screenHeight; }
    void SetScreenSize(float width, float height)
    {
        m_screenWidth = width;
        m_screenHeight = height;
    }

private:
    float m_screenWidth = 0.0f;
    float m_screenHeight = 0.0f;
    int m_platform = 0;
    int m_deviceType = 0;
    DeviceModels::en m_model = DeviceModels::Unknown;
};
