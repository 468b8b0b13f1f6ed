// Untextured geometry in the device's constant colour.
attribute vec3 a_position;

uniform mat4 g_mWorldViewProj;

void main()
{
    gl_Position = vec4(a_position, 1.0) * g_mWorldViewProj;
}
//Fragment Shader
precision mediump float;

uniform vec4 g_cColor;

void main()
{
    gl_FragColor = g_cColor;
}
