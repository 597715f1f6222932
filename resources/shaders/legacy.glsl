// legacy.glsl: the fixed-function features (textures, fog, lighting) for both stages of the
// legacy shader family. The loader defines VSHADER / FSHADER for the stage and, per variant:
//   FOG     1: linear fog from the fixed-function fog settings (gl_Fog)
//   NUM_TU  0..2: textures sampled through u_tex0 (unit 0) and u_tex1 (unit 1), each
//           modulating the colour as GL_MODULATE does
//   GAMMA   1: the target holds linear light (a float target or a G-buffer): the colour, which
//           arrives in the screen's gamma, is raised to u_gamma.x (the screen gamma; u_gamma.y is
//           its reciprocal, for the way back to the screen)
//   LIT     1: light 0 with the light model's ambient term, on the vertex colour
// Written for GLSL 1.10 and 1.20 alike: the loader adds "#version 120" only where the driver
// reports it.

#if NUM_TU > 0
uniform sampler2D u_tex0;
#endif
#if NUM_TU > 1
uniform sampler2D u_tex1;
#endif
#if GAMMA
uniform vec2 u_gamma;
#endif
#if FOG
varying float v_fog_z;
#endif

#if VSHADER
void main()
{
	gl_Position = ftransform();
	vec4 c = gl_Color;
#if LIT
	vec3 eye_pos = (gl_ModelViewMatrix * gl_Vertex).xyz;
	vec3 n = normalize(gl_NormalMatrix * gl_Normal);
	vec4 lp = gl_LightSource[0].position;
	vec3 l = normalize(lp.xyz - eye_pos * lp.w);
	float diffuse = max(dot(n, l), 0.0);
	c.rgb *= gl_LightModel.ambient.rgb + gl_LightSource[0].ambient.rgb +
	         gl_LightSource[0].diffuse.rgb * diffuse;
#endif
	gl_FrontColor = clamp(c, 0.0, 1.0);
	gl_BackColor = gl_FrontColor;
#if NUM_TU > 0
	gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
#endif
#if NUM_TU > 1
	gl_TexCoord[1] = gl_TextureMatrix[1] * gl_MultiTexCoord1;
#endif
#if FOG
	v_fog_z = abs((gl_ModelViewMatrix * gl_Vertex).z);
#endif
}
#endif

#if FSHADER
void main()
{
	vec4 c = gl_Color;
#if NUM_TU > 0
	c *= texture2D(u_tex0, gl_TexCoord[0].st);
#endif
#if NUM_TU > 1
	c *= texture2D(u_tex1, gl_TexCoord[1].st);
#endif
#if FOG
	float f = clamp((gl_Fog.end - v_fog_z) * gl_Fog.scale, 0.0, 1.0);
	c.rgb = mix(gl_Fog.color.rgb, c.rgb, f);
#endif
#if GAMMA
	c.rgb = pow(c.rgb, vec3(u_gamma.x));
#endif
	gl_FragColor = c;
}
#endif
