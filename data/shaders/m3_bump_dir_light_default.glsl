// Bump-lit geometry, the directional light's pass: the colour texture
// (unit 0) lit by the ambient light g_LightAmbient and a light falling
// along g_LightDir, together at most white.
// The relief comes from the texture's brightness (brighter is raised); the
// surface faces the camera (normal -z), and texture v runs against world y.
attribute vec3 a_position;
attribute vec2 a_texCoord0;

uniform mat4 g_mWorldViewProj;
uniform mat4 g_mWorld;
uniform mat3 g_TextureOffset0;

varying vec2 v_texCoord0;
varying vec3 v_world;

void main()
{
    gl_Position = vec4(a_position, 1.0) * g_mWorldViewProj;
    v_texCoord0 = (vec3(a_texCoord0, 1.0) * g_TextureOffset0).xy;
    v_world = (vec4(a_position, 1.0) * g_mWorld).xyz;
}
//Fragment Shader
precision mediump float;

uniform sampler2D g_Samp0;
uniform vec4 g_cColor;
uniform vec4 g_LightAmbient;
uniform vec4 g_LightDiffuse;
uniform vec4 g_LightSpecular;
uniform vec4 g_MaterialSpecular;
uniform vec3 g_LightDir;

varying vec2 v_texCoord0;
varying vec3 v_world;

const float kTexel = 1.0 / 256.0;
const float kRelief = 3.0;
const vec3 kToEye = vec3(0.0, 0.0, -1.0);

float Height(vec2 uv)
{
    return dot(texture2D(g_Samp0, uv).rgb, vec3(0.299, 0.587, 0.114));
}

vec3 Normal()
{
    float du = Height(v_texCoord0 + vec2(kTexel, 0.0)) - Height(v_texCoord0 - vec2(kTexel, 0.0));
    float dv = Height(v_texCoord0 + vec2(0.0, kTexel)) - Height(v_texCoord0 - vec2(0.0, kTexel));
    return normalize(vec3(-kRelief * du, kRelief * dv, -1.0));
}

void main()
{
    vec4 base = texture2D(g_Samp0, v_texCoord0);
    vec3 n = Normal();
    float lit = max(dot(n, -normalize(g_LightDir)), 0.0);
    // A light straight on leaves flat parts as they are; the slopes of the
    // relief catch a rim of the specular colour.
    float rim = 1.0 - max(dot(n, kToEye), 0.0);
    vec3 light = min(g_LightAmbient.rgb + g_LightDiffuse.rgb * lit, vec3(1.0));
    vec3 colour = base.rgb * light + g_LightSpecular.rgb * g_MaterialSpecular.rgb * (rim * rim);
    gl_FragColor = vec4(colour, base.a) * g_cColor;
}
