// Mix of two pictures: g_BlendFactor1 x texture unit 0 + g_BlendFactor2 x
// texture unit 1 (a processed picture over the untouched one).  The pictures
// may differ in size; each is read no closer to its edge than half a texel
// (g_HalfTexel0/1, in the quad's texture coordinates), so that magnifying a
// padded texture never filters in its padding.
attribute vec3 a_position;
attribute vec2 a_texCoord0;

varying vec2 v_texCoord0;

void main()
{
    // The unit quad covers the whole target.
    gl_Position = vec4(a_position.xy * 2.0 - 1.0, 0.0, 1.0);
    v_texCoord0 = a_texCoord0;
}
//Fragment Shader
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

uniform sampler2D g_Samp0;
uniform sampler2D g_Samp1;
uniform mat3 g_TextureOffset0;
uniform mat3 g_TextureOffset1;
uniform vec2 g_HalfTexel0;
uniform vec2 g_HalfTexel1;
uniform float g_BlendFactor1;
uniform float g_BlendFactor2;

varying vec2 v_texCoord0;

void main()
{
    vec2 tc0 = clamp(v_texCoord0, g_HalfTexel0, 1.0 - g_HalfTexel0);
    vec2 tc1 = clamp(v_texCoord0, g_HalfTexel1, 1.0 - g_HalfTexel1);
    gl_FragColor = texture2D(g_Samp0, (vec3(tc0, 1.0) * g_TextureOffset0).xy) * g_BlendFactor1 +
                   texture2D(g_Samp1, (vec3(tc1, 1.0) * g_TextureOffset1).xy) * g_BlendFactor2;
}
