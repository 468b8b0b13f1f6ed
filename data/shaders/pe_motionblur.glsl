// Directional blur along the way an object moved.  g_velocity is the trail:
// from where the moving object is now to where it was a moment ago, in the
// quad's texture coordinates (0..1 over the used part of the input, v = 0 at
// the top).  Every pixel averages eight taps taken from itself against the
// trail, so the pixels the object passed pick up its colour.  A zero trail
// gives the picture unchanged.  Taps are kept half a
// texel inside the picture (g_HalfTexel0), so the padding of a padded
// texture is never read.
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
uniform vec2 g_HalfTexel0;
uniform vec2 g_velocity;

varying vec2 v_texCoord0;

void main()
{
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i) {
        vec2 tc = clamp(v_texCoord0 - g_velocity * (float(i) / 7.0), g_HalfTexel0, 1.0 - g_HalfTexel0);
        sum += texture2D(g_Samp0, (vec3(tc, 1.0) * g_TextureOffset0).xy);
    }
    gl_FragColor = sum * 0.125;
}
