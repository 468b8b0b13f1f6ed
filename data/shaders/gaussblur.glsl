// One axis of a Gaussian blur: five taps at -2..2 texels of the input along
// the axis (g_SampleOffsets, in the quad's texture coordinates: 0..1 over the
// used part of the input), weighted by g_SampleWeights (they add up to 1).
// Taps beyond the picture's edge read the edge texel, so the padding of a
// padded texture is never read.
// The pass also sends g_VerticesOffset, a half-texel shift for rasterisers
// whose pixel centres lie on integer coordinates; GL's lie halfway between,
// so the quad is drawn unshifted and the shader does not read it.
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
uniform mat3 g_TextureOffset0;
uniform vec2 g_SampleOffsets[5];
uniform vec4 g_SampleWeights[5];

varying vec2 v_texCoord0;

vec4 Tap(int k, vec2 inset)
{
    vec2 tc = clamp(v_texCoord0 + g_SampleOffsets[k], inset, 1.0 - inset);
    return texture2D(g_Samp0, (vec3(tc, 1.0) * g_TextureOffset0).xy) * g_SampleWeights[k];
}

void main()
{
    // Half a texel along the blurred axis: the centre of the edge texel.
    vec2 inset = abs(g_SampleOffsets[3]) * 0.5;
    gl_FragColor = Tap(0, inset) + Tap(1, inset) + Tap(2, inset) + Tap(3, inset) + Tap(4, inset);
}
