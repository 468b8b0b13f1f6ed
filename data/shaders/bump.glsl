// Bump-lit geometry: the colour texture (unit 0) lit by one point light
// through a tangent-space normal map (unit 1), plus the ambient light,
// tinted by the device's constant colour.  The light's position is in
// world space.
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec3 a_tangent;
attribute vec3 a_binormal;
attribute vec2 a_texCoord0;

uniform mat4 g_mWorldViewProj;
uniform mat4 g_mWorld;
uniform mat3 g_TextureOffset0;
uniform vec4 g_vLightPos;

varying vec2 v_texCoord0;
varying vec3 v_lightTangent;

void main()
{
    gl_Position = vec4(a_position, 1.0) * g_mWorldViewProj;
    v_texCoord0 = (vec3(a_texCoord0, 1.0) * g_TextureOffset0).xy;
    vec3 world = (vec4(a_position, 1.0) * g_mWorld).xyz;
    vec3 toLight = g_vLightPos.xyz - world;
    // The light's direction in the surface's own frame.
    vec3 t = normalize((vec4(a_tangent, 0.0) * g_mWorld).xyz);
    vec3 b = normalize((vec4(a_binormal, 0.0) * g_mWorld).xyz);
    vec3 n = normalize((vec4(a_normal, 0.0) * g_mWorld).xyz);
    v_lightTangent = vec3(dot(toLight, t), dot(toLight, b), dot(toLight, n));
}
//Fragment Shader
precision mediump float;

uniform sampler2D g_Samp0;
uniform sampler2D g_Samp1;
uniform vec4 g_cColor;
uniform vec4 g_vLightDif;
uniform vec4 g_vLightAmbient;

varying vec2 v_texCoord0;
varying vec3 v_lightTangent;

void main()
{
    vec4 base = texture2D(g_Samp0, v_texCoord0);
    vec3 normal = normalize(texture2D(g_Samp1, v_texCoord0).xyz * 2.0 - 1.0);
    float lit = max(dot(normal, normalize(v_lightTangent)), 0.0);
    vec3 light = g_vLightAmbient.rgb + g_vLightDif.rgb * lit;
    gl_FragColor = vec4(base.rgb * light, base.a) * g_cColor;
}
