// A shadow cast flat under a piece: the texture's coverage in a dark tone,
// half as strong as the device's constant colour says.
attribute vec3 a_position;
attribute vec2 a_texCoord0;

uniform mat4 g_mWorldViewProj;
uniform mat3 g_TextureOffset0;

varying vec2 v_texCoord0;

void main()
{
    gl_Position = vec4(a_position, 1.0) * g_mWorldViewProj;
    v_texCoord0 = (vec3(a_texCoord0, 1.0) * g_TextureOffset0).xy;
}
//Fragment Shader
precision mediump float;

uniform sampler2D g_Samp0;
uniform vec4 g_cColor;

varying vec2 v_texCoord0;

void main()
{
    float a = texture2D(g_Samp0, v_texCoord0).a * g_cColor.a * 0.5;
    gl_FragColor = vec4(0.0, 0.0, 0.0, a);
}
