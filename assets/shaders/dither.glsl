The transition shader: draws a full-screen picture through an ordered (4x4) dither.
Uniforms: Projection (screen matrix), Tex (texture unit), Threshold and Fade.
Threshold is the share of the picture shown: 0 shows nothing, 1 shows every pixel whose texel is
not transparent. Fade is how much the picture's own brightness orders the reveal: 0 uses the
dither pattern alone (an even dissolve), 1 the brightness alone (bright parts appear first), in
between a mix of both.
!vertex
#version 150 core
uniform mat4 Projection;
in vec4 in_Position;
in vec2 in_Texcoord;
in vec4 in_Color;
out vec2 ex_Texcoord;
out vec4 ex_Color;
void main() {
    gl_Position = Projection * vec4(in_Position.xyz, 1.0);
    ex_Texcoord = in_Texcoord;
    ex_Color = in_Color + vec4(0.2, 0.3, 0.5, 0.0) * in_Position.w;
}
!fragment
#version 150 core
uniform sampler2D Tex;
uniform float Threshold;
uniform float Fade;
in vec2 ex_Texcoord;
in vec4 ex_Color;
out vec4 out_Color;

// The 4x4 ordered-dither matrix; each cell's rank becomes a key in [1/32, 31/32].
const float bayer[16] = float[16](0.0, 8.0, 2.0, 10.0,
                                  12.0, 4.0, 14.0, 6.0,
                                  3.0, 11.0, 1.0, 9.0,
                                  15.0, 7.0, 13.0, 5.0);

void main() {
    vec4 c = texture(Tex, ex_Texcoord);
    if (c.a == 0.0)
        discard;
    ivec2 cell = ivec2(mod(gl_FragCoord.xy, 4.0));
    float pattern = (bayer[cell.y * 4 + cell.x] + 0.5) / 16.0;
    // Darker texels come later; both keys stay below 1 so Threshold 1 shows everything.
    float brightness = clamp(dot(c.rgb, vec3(0.299, 0.587, 0.114)), 0.0, 1.0);
    float order = (1.0 - brightness) * (15.0 / 16.0) + 1.0 / 32.0;
    float key = mix(pattern, order, clamp(Fade, 0.0, 1.0));
    if (key >= Threshold)
        discard;
    out_Color = c * ex_Color;
}
