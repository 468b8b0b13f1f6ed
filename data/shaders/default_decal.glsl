// Decal objects without light: the colour texture (unit 0) tinted by the
// device's constant colour, with the decal texture (g_TextureDecal, unit 1)
// laid over it by its alpha.  g_WorldToDecal takes a world position into
// the decal's clip space; g_Time (0..1, a ten-second cycle) makes the decal
// breathe a little.
attribute vec3 a_position;
attribute vec2 a_texCoord0;

uniform mat4 g_mWorldViewProj;
uniform mat4 g_mWorld;
uniform mat3 g_TextureOffset0;
uniform mat4 g_WorldToDecal;

varying vec2 v_texCoord0;
varying vec2 v_decal;

void main()
{
    gl_Position = vec4(a_position, 1.0) * g_mWorldViewProj;
    v_texCoord0 = (vec3(a_texCoord0, 1.0) * g_TextureOffset0).xy;
    v_decal = (vec4(a_position, 1.0) * g_mWorld * g_WorldToDecal).xy * 0.5 + 0.5;
}
//Fragment Shader
precision mediump float;

uniform sampler2D g_Samp0;
uniform sampler2D g_TextureDecal;
uniform vec4 g_cColor;
uniform float g_Time;

varying vec2 v_texCoord0;
varying vec2 v_decal;

void main()
{
    vec4 base = texture2D(g_Samp0, v_texCoord0);
    vec4 decal = texture2D(g_TextureDecal, v_decal);
    float cover = decal.a * (0.85 + 0.15 * cos(g_Time * 6.2831853));
    gl_FragColor = vec4(mix(base.rgb, decal.rgb, cover), base.a) * g_cColor;
}
