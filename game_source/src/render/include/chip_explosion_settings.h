#pragma once
// The named explosions that throw chip fragments apart (the XML resource
// "chip_explosion_settings"), read once when the singleton is made.
//
//     <chip_explosion_settings gravity="0 -25 0">
//       <explosion name="match3" position="0 0 0" radius="2" power="6">
//         <weight min="0.8" max="1.2"/>
//         <dir_zrot min="-0.4" max="0.4"/>
//         <linear_vel_factor min="0.6" max="1.2"/>
//         <angular_vel_factor min="-8" max="8"/>
//         <visible_time min="0.25" max="0.45"/>
//         <fade_time min="0.3" max="0.5"/>
//       </explosion>
//     </chip_explosion_settings>
//
//     const sChipExplosionSettings* s = Singletone<cChipExplosionSettings>::instance()->Find("match3");
//
// Distances are metres, angles radians, times seconds.  The root's
// "gravity" and an explosion's "position" are three numbers (missing ones
// 0); "radius" and "power" absent are 0.  Each range child reads "min" and
// "max" (0 when absent); a value drawn from a range is min when min is not
// below max.  Elements other than "explosion" are passed over.  A second
// "explosion" of a name overwrites the first's position, radius and power
// and those ranges it has; ranges it lacks stay as the first set them.
#include <map>
#include <string>

#include "math_lib.h"
#include "singleton.h"
#include "xml_parameters.h"

class cXmlNode;

struct sChipExplosionSettings {
    cVector3d position;
    float radius = 0.f;
    float power = 0.f;
    XmlRandomParameter<float> weight;
    XmlRandomParameter<float> dir_zrot;
    XmlRandomParameter<float> linear_vel_factor;
    XmlRandomParameter<float> angular_vel_factor;
    XmlRandomParameter<float> visible_time;
    XmlRandomParameter<float> fade_time;
};

class cChipExplosionSettings : public Singletone<cChipExplosionSettings> {
public:
    // The entry of a name, or null.
    const sChipExplosionSettings* Find(const std::string& name) const;
    // Metres per second squared.
    const cVector3d& GetGravity() const { return m_gravity; }
    const std::map<std::string, sChipExplosionSettings>& GetAll() const { return m_settings; }

    // Replaces everything by what a document's root element holds (null:
    // nothing).
    void Load(cXmlNode* root);

private:
    friend class Singletone<cChipExplosionSettings>;
    // Reads "chip_explosion_settings"; a missing resource leaves the table
    // empty.
    cChipExplosionSettings();

    cVector3d m_gravity;
    std::map<std::string, sChipExplosionSettings> m_settings;
};
