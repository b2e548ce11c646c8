//Maya ASCII 2019 scene
//Name: cube.ma
requires maya "2019";
currentUnit -l centimeter -a degree -t film;
fileInfo "application" "maya";
createNode transform -s -n "persp";
	setAttr ".t" -type "double3" 28 21 28;
createNode camera -s -n "perspShape" -p "persp";
	setAttr -k off ".v" no;
createNode transform -n "pCube1";
	setAttr ".t" -type "double3" 1 2 3;
createNode mesh -n "pCubeShape1" -p "pCube1";
	setAttr -k off ".v";
	setAttr ".vir" yes;
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 14 ".uvst[0].uvsp[0:13]" -type "float2" 0.375 0 0.625 0 0.375 0.25
		 0.625 0.25 0.375 0.5 0.625 0.5 0.375 0.75 0.625 0.75 0.375 1 0.625 1 0.875 0
		 0.875 0.25 0.125 0 0.125 0.25;
	setAttr ".cuvs" -type "string" "map1";
	setAttr -s 8 ".vt[0:7]"  -0.5 -0.5 0.5 0.5 -0.5 0.5 -0.5 0.5 0.5 0.5 0.5 0.5
		 -0.5 0.5 -0.5 0.5 0.5 -0.5 -0.5 -0.5 -0.5 0.5 -0.5 -0.5;
	setAttr -s 12 ".ed[0:11]"  0 1 0 2 3 0 4 5 0 6 7 0 0 2 0 1 3 0 2 4 0 3 5 0
		 4 6 0 5 7 0 6 0 0 7 1 0;
	setAttr -s 6 -ch 24 ".fc[0:5]" -type "polyFaces" 
		f 4 0 5 -2 -5
		mu 0 4 0 1 3 2
		f 4 1 7 -3 -7
		mu 0 4 2 3 5 4
		f 4 2 9 -4 -9
		mu 0 4 4 5 7 6
		f 4 3 11 -1 -11
		mu 0 4 6 7 9 8
		f 4 -12 -10 -8 -6
		mu 0 4 1 10 11 3
		f 4 10 4 6 8
		mu 0 4 12 0 2 13;
createNode blinn -n "blinn1";
	setAttr ".sc" -type "float3" 0.25 0.5 1;
	setAttr ".ec" 0.3;
createNode shadingEngine -n "blinn1SG";
	setAttr ".ihi" 0;
	setAttr ".ro" yes;
createNode file -n "file1";
	setAttr ".ftn" -type "string" "textures/wood grain.png";
createNode place2dTexture -n "place2dTexture1";
createNode uvChooser -n "uvChooser1";
connectAttr "blinn1.oc" "blinn1SG.ss";
connectAttr "pCubeShape1.iog" "blinn1SG.dsm[0]";
connectAttr "file1.oc" "blinn1.c";
connectAttr "place2dTexture1.o" "file1.uv";
connectAttr "uvChooser1.oc" "place2dTexture1.uv";
connectAttr "pCubeShape1.uvst[0].uvsn" "uvChooser1.uvs[0]";
// End of cube.ma
