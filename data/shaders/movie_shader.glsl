// Movie frames: the texture holds a frame's raw luma and chroma (red Y,
// green Cb, blue Cr, BT.601 video range) and, for a movie with an alpha
// movie, its alpha; turned into RGB here and tinted by the device's
// constant colour.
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
    vec4 texel = texture2D(g_Samp0, v_texCoord0);
    // Luma 16..235 and chroma 16..240 around 128, as BT.601 has them.
    float y = 1.164384 * (texel.r - 16.0 / 255.0);
    float cb = texel.g - 128.0 / 255.0;
    float cr = texel.b - 128.0 / 255.0;
    vec3 rgb = vec3(y + 1.596027 * cr,
                    y - 0.391762 * cb - 0.812968 * cr,
                    y + 2.017232 * cb);
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), texel.a) * g_cColor;
}
