// Down-sampling by four: every output texel is the average of the 4 x 4 block
// of input texels under it.  The four taps sit one input texel to either side
// of the block's centre, each on the corner where four texels meet, so that
// bilinear filtering averages four texels per tap.
// g_TextureOffsets: (0, 0), (2/w, 0), (0, 2/h), (2/w, 2/h) for an input of
// w x h texels, in the quad's texture coordinates (0..1 over the used part of
// the input).  Taps are kept one texel inside the used part, so the padding
// of a padded texture is never read.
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
uniform vec2 g_TextureOffsets[4];

varying vec2 v_texCoord0;

vec4 Tap(vec2 base, vec2 offset, vec2 texel)
{
    vec2 tc = clamp(base + offset, texel, 1.0 - texel);
    return texture2D(g_Samp0, (vec3(tc, 1.0) * g_TextureOffset0).xy);
}

void main()
{
    vec2 texel = g_TextureOffsets[3] * 0.5;
    vec2 base = v_texCoord0 - texel;
    gl_FragColor = (Tap(base, g_TextureOffsets[0], texel) + Tap(base, g_TextureOffsets[1], texel) +
                    Tap(base, g_TextureOffsets[2], texel) + Tap(base, g_TextureOffsets[3], texel)) * 0.25;
}
