// Paints a decal into a decal object's texture: the geometry drawn is
// placed into the render target by g_ProjectToRT, and the decal picture
// (g_TextureDecal) is looked up at its position projected by g_ProjectDecal
// and moved by g_DecalPos (x, y).
attribute vec3 a_position;

uniform mat4 g_ProjectToRT;
uniform mat4 g_ProjectDecal;
uniform vec4 g_DecalPos;

varying vec2 v_decal;

void main()
{
    gl_Position = vec4(a_position, 1.0) * g_ProjectToRT;
    v_decal = (vec4(a_position, 1.0) * g_ProjectDecal).xy * 0.5 + 0.5 + g_DecalPos.xy;
}
//Fragment Shader
precision mediump float;

uniform sampler2D g_TextureDecal;

varying vec2 v_decal;

void main()
{
    gl_FragColor = texture2D(g_TextureDecal, v_decal);
}
