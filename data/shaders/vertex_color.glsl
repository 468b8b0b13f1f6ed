// Untextured geometry with vertex colours, tinted by the device's constant
// colour.
attribute vec3 a_position;
attribute vec4 a_color0;

uniform mat4 g_mWorldViewProj;
uniform vec4 g_cColor;

varying vec4 v_color;

void main()
{
    gl_Position = vec4(a_position, 1.0) * g_mWorldViewProj;
    v_color = a_color0 * g_cColor;
}
//Fragment Shader
precision mediump float;

varying vec4 v_color;

void main()
{
    gl_FragColor = v_color;
}
