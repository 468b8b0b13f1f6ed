// Chip models in motion: the default textured draw, smeared along the
// chip's screen velocity.  g_TexCoordInc is one step of the smear in
// texture coordinates; nine samples spread four steps apart on both sides
// of the point are averaged.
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
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

uniform sampler2D g_Samp0;
uniform vec4 g_cColor;
uniform vec2 g_TexCoordInc;

varying vec2 v_texCoord0;

void main()
{
    vec4 sum = vec4(0.0);
    for (int i = -4; i <= 4; ++i)
        sum += texture2D(g_Samp0, v_texCoord0 + g_TexCoordInc * (4.0 * float(i)));
    gl_FragColor = sum * (1.0 / 9.0) * g_cColor;
}
