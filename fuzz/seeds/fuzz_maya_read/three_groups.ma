//Maya ASCII 2019 scene
//Name: three_groups.ma
requires maya "2019";
currentUnit -l centimeter -a degree -t film;
createNode transform -n "strip";
createNode mesh -n "stripShape" -p "strip";
	setAttr -s 3 ".iog[0].og";
	setAttr ".iog[0].og[0].gcl" -type "componentList" 1 "f[0]";
	setAttr ".iog[0].og[1].gcl" -type "componentList" 1 "f[1]";
	setAttr ".iog[0].og[2].gcl" -type "componentList" 2 "f[2]" "f[2:2]";
	setAttr ".vt" -type "pointArray" 8 0 0 0 1 1 0 0 1 2 0 0 1 3 0 0 1 0 1 0 1 1 1 0 1 2 1 0 1 3 1 0 1;
	setAttr ".fcnt" -type "Int32Array" 3 4 4 4;
	setAttr ".fcon" -type "Int32Array" 12 0 1 5 4 1 2 6 5 2 3 7 6;
createNode lambert -n "matte";
	setAttr ".c" -type "float3" 0.2 0.4 0.6;
	setAttr ".ambc" -type "float3" 0.1 0.1 0.1;
createNode phong -n "shiny";
	setAttr ".cp" 20;
createNode blinn -n "soft";
	setAttr ".ec" 0.3;
createNode shadingEngine -n "matteSG";
createNode shadingEngine -n "shinySG";
createNode shadingEngine -n "softSG";
connectAttr "matte.oc" "matteSG.ss";
connectAttr "shiny.oc" "shinySG.ss";
connectAttr "soft.oc" "softSG.ss";
connectAttr "stripShape.iog[0].og[0]" "matteSG.dsm[0]";
connectAttr "stripShape.iog[0].og[1]" "shinySG.dsm[0]";
connectAttr "stripShape.iog[0].og[2]" "softSG.dsm[0]";
// End of three_groups.ma
