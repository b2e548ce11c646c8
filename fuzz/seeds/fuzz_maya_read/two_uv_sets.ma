//Maya ASCII 2019 scene
//Name: two_uv_sets.ma
requires maya "2019";
currentUnit -l centimeter -a degree -t film;
createNode transform -n "pPlane1";
createNode mesh -n "pPlaneShape1" -p "pPlane1";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 5 ".uvst[0].uvsp[0:4]" -type "float2" 0 0 1 0 1 1 0 1 0.25 0.75;
	setAttr ".uvst[1].uvsn" -type "string" "lightmap";
	setAttr -s 4 ".uvst[1].uvsp[0:3]" -type "float2" 0.5 0.5 1 0.5 1 1 0.5 1;
	setAttr -s 2 ".clst";
	setAttr ".clst[0].clsn" -type "string" "colorSet1";
	setAttr ".clst[0].rprt" 3;
	setAttr -s 3 ".clst[0].clsp[0:2]" 1 0 0 1 0 1 0 1 0 0 1 1;
	setAttr ".clst[1].clsn" -type "string" "alphaSet";
	setAttr ".clst[1].rprt" 1;
	setAttr ".clst[1].clsp[0]" 0 0 0 0.5;
	setAttr -s 5 ".vt[0:4]" 0 0 0 1 0 0 1 1 0 0 1 0 2 0.5 0;
	setAttr -s 6 ".ed[0:5]" 0 1 0 1 2 0 2 3 0 3 0 0 1 4 0 4 2 0;
	setAttr -s 2 ".fc[0:1]" -type "polyFaces"
		f 4 0 1 2 3
		mu 0 4 0 1 2 3
		mu 1 4 0 1 2 3
		mc 0 4 0 1 2 -1
		f 3 4 5 -2
		mu 0 3 1 4 2
		mc 1 3 0 0 0;
createNode phong -n "phong1";
	setAttr ".c" -type "float3" 0 0 0;
	setAttr ".it" -type "float3" 0.3 0.6 0.9;
	setAttr ".cp" 20;
createNode shadingEngine -n "phong1SG";
createNode file -n "lightTexture";
	setAttr ".ftn" -type "string" "C:/maps/light.tga";
createNode place2dTexture -n "place2dTexture1";
createNode uvChooser -n "uvChooser1";
connectAttr "phong1.oc" "phong1SG.ss";
connectAttr "pPlaneShape1.iog" "phong1SG.dsm[0]";
connectAttr "lightTexture.oc" "phong1.c";
connectAttr "place2dTexture1.o" "lightTexture.uv";
connectAttr "uvChooser1.oc" "place2dTexture1.uv";
connectAttr "pPlaneShape1.uvst[1].uvsn" "uvChooser1.uvs[0]";
// End of two_uv_sets.ma
