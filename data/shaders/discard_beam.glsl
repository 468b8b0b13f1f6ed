// The colour-discard beam: texture unit 0 (the beam's colour) tinted by the
// device's constant colour, its alpha cut by the alpha of unit 1 (the fade
// mask) and unit 2 (the growth mask), each read through its own texture
// offset, so that sliding a mask along v fades or grows the beam.
attribute vec3 a_position;
attribute vec2 a_texCoord0;

uniform mat4 g_mWorldViewProj;
uniform mat3 g_TextureOffset0;
uniform mat3 g_TextureOffset1;
uniform mat3 g_TextureOffset2;

varying vec2 v_texCoord0;
varying vec2 v_texCoord1;
varying vec2 v_texCoord2;

void main()
{
    gl_Position = vec4(a_position, 1.0) * g_mWorldViewProj;
    v_texCoord0 = (vec3(a_texCoord0, 1.0) * g_TextureOffset0).xy;
    v_texCoord1 = (vec3(a_texCoord0, 1.0) * g_TextureOffset1).xy;
    v_texCoord2 = (vec3(a_texCoord0, 1.0) * g_TextureOffset2).xy;
}
//Fragment Shader
precision mediump float;

uniform sampler2D g_Samp0;
uniform sampler2D g_Samp1;
uniform sampler2D g_Samp2;
uniform vec4 g_cColor;

varying vec2 v_texCoord0;
varying vec2 v_texCoord1;
varying vec2 v_texCoord2;

void main()
{
    vec4 colour = texture2D(g_Samp0, v_texCoord0) * g_cColor;
    colour.a *= texture2D(g_Samp1, v_texCoord1).a * texture2D(g_Samp2, v_texCoord2).a;
    gl_FragColor = colour;
}
