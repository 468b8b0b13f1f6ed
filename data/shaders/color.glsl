// Textured geometry with vertex colours: texture unit 0 times the vertex
// colour (particles, fragments).
attribute vec3 a_position;
attribute vec4 a_color0;
attribute vec2 a_texCoord0;

uniform mat4 g_mWorldViewProj;
uniform mat3 g_TextureOffset0;

varying vec4 v_color;
varying vec2 v_texCoord0;

void main()
{
    gl_Position = vec4(a_position, 1.0) * g_mWorldViewProj;
    v_color = a_color0;
    v_texCoord0 = (vec3(a_texCoord0, 1.0) * g_TextureOffset0).xy;
}
//Fragment Shader
precision mediump float;

uniform sampler2D g_Samp0;

varying vec4 v_color;
varying vec2 v_texCoord0;

void main()
{
    gl_FragColor = texture2D(g_Samp0, v_texCoord0) * v_color;
}
